#pragma once
// The hall: the game server's chat room "kadi-hall", which every running game may enter. Its
// presence list tells how many people are online; its messages carry announcements of open tables,
// collected in a TableRegistry that forgets a table once its announcements stop.
//
// Each hall message is a chat message whose content is a table envelope with an empty token and id
// 0: "table_open" {"code", "host", "seats", "max", "playing"} (a shared invitation adds "shared"
// true) or "table_closed" {"code"}. The server hands every member its own messages too; the hall
// knows its own announcement by its code and ignores it.
//
// A table's entry belongs to the member who announced it, as the server names the sender: another
// member's "table_open" for that code does not overwrite it (a shared invitation is still reported)
// and another member's "table_closed" does not remove it, until the entry has gone stale.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include "net/nakama/nakama_socket.h"
#include "net/nakama/nakama_types.h"
#include "net/net_transport.h"
#include "net/table_registry.h"
#include "platform/json.h"

namespace kadi {

class NetHall : public QObject {
	Q_OBJECT

public:
	static constexpr std::string_view HALL_ROOM = "kadi-hall";
	// The chat channel type of a named room.
	static constexpr int CHANNEL_ROOM = 1;
	static constexpr int DEFAULT_NAME_LIMIT = 20;
	// Seconds of polled time between two expiries of the registry.
	static constexpr double EXPIRE_PERIOD = 1.0;
	// A shared invitation: one seat taken at a table of four, not playing.
	static constexpr int SHARED_SEATS = 1;
	static constexpr int SHARED_MAX = 4;

	explicit NetHall(QObject* parent = nullptr);
	~NetHall() override;
	NetHall(const NetHall&) = delete;
	NetHall& operator=(const NetHall&) = delete;

	// Joins the chat room on the socket (not persistent, not hidden). Success; UNAVAILABLE without a
	// socket (failed("net.no_socket")); CANNOT_CONNECT when the room is refused (failed("net.no_hall")).
	QCoro::Task<NetResult> enter(nakama::NakamaSocket* socket, std::string room = std::string(HALL_ROOM));
	// Leaves the room without waiting; forgets the people and starts a fresh registry.
	void leave();
	bool inside() const { return _channel.has_value(); }
	// Everyone in the room, this player included.
	int population() const { return static_cast<int>(_people.size()); }
	// The usernames of the earliest limit arrivals other than this player, in plain text order.
	std::vector<std::string> names(int limit = DEFAULT_NAME_LIMIT) const;

	// Announces the table now and again every ANNOUNCE_SECONDS of polled time.
	void announce_table(std::string code, std::string host_name, int seats, int max_seats, bool playing);
	// Stops announcing, tells the hall the table is closed and forgets it here.
	void close_table(std::string code);
	// A one-off invitation to the table, sent as from.
	void share_table(std::string code, std::string from);

	// Called every frame with the seconds since the last call.
	void poll(double delta);

	const TableRegistry& tables() const { return _tables; }
	// The table this player announces, or an empty object.
	const Json& announcing() const { return _announcing; }

signals:
	// People or tables changed.
	void changed();
	// reason is a string key ("net.no_socket", "net.no_hall").
	void failed(const std::string& reason);
	void table_shared(const std::string& code, const std::string& from);

private:
	void _send(std::string_view type, Json payload);
	void _add_person(const nakama::UserPresence& presence);
	void _on_presence(const nakama::ChannelPresenceEvent& event);
	void _on_message(const nakama::ChannelMessage& message);
	void _on_table_open(const Json& table, const std::string& sender);
	void _on_table_closed(const Json& table, const std::string& sender);
	// Drops the owners of tables the registry no longer holds.
	void _prune_owners();
	static double _now();

	TableRegistry _tables;
	// Session id and username, in the order they were added.
	std::vector<std::pair<std::string, std::string>> _people;
	QPointer<nakama::NakamaSocket> _socket;
	std::optional<nakama::Channel> _channel;
	std::string _own_session;
	Json _announcing = Json::object();
	double _since_announcing = 0.0;
	double _since_expiring = 0.0;
	// Who announced each registered table (the server's sender id).
	std::map<std::string, std::string, std::less<>> _owners;
	// Bumped by enter and leave, so an entry still under way knows it was overtaken.
	std::uint64_t _generation = 0;
};

}  // namespace kadi

#pragma once
// The lobby: the player gives a name, then joins the online public room, hosts a coded room on the
// game server, joins a room by its code, or joins a host on the local network by its address. In
// the room the seats are listed; the host seats and removes bots and starts, the others mark
// themselves ready. At the start the open link, the seed, the own seat and the seats go to the table
// through the hand-over, and the screen changes to the table.
//
// The screen sets itself up when it first enters a scene (the router only makes it). Every change
// of page, status, seats or connection builds the page anew. Button actions run on the next turn of
// the loop, so a page is never torn down under the press that changes it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QGraphicsObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include "game/table/launch.h"
#include "locale/text_format.h"
#include "net/lobby_state.h"
#include "platform/clock.h"
#include "platform/json.h"
#include "platform/user_args.h"

namespace kadi {

class KitItem;
class LobbyField;
class NetLink;
class PushButton;

class LobbyScreen : public QGraphicsObject {
	Q_OBJECT
public:
	enum class Page { CHOOSE, JOINING, ROOM };
	Q_ENUM(Page)

	static constexpr double DESIGN_WIDTH = 720.0;
	static constexpr double DESIGN_HEIGHT = 1100.0;
	static constexpr std::int64_t FRAME_MS = 16;

	explicit LobbyScreen(QGraphicsItem* parent = nullptr);
	// Withdraws the table's announcement and closes the link, unless the table has taken it.
	~LobbyScreen() override;

	QRectF boundingRect() const override;
	void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

	// What the page shows: for tests and tools that read the screen.
	Page page() const { return _page; }
	// The status note as shown ("" for none).
	QString status_text() const;
	// The status note's string key ("" for none).
	const std::string& status_key() const { return _status_key; }
	// The link of the room being joined or held; none on the choose and joining pages.
	NetLink* link() const { return _link.get(); }
	bool is_set_up() const { return _set_up_done; }

	// The app is in the foreground again: a lost link retries at once.
	void resume_now();
	// The system's back request.
	void back_request() { _go_back(); }

	// The lobby's switches for the program's "--help".
	static std::string help_text();

signals:
	// The switches asked for an unattended run that can no longer go on (refused, closed, the
	// server or the host out of reach); why is the status note's text.
	void auto_run_failed(QString why);

protected:
	QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
	void keyPressEvent(QKeyEvent* event) override;

private:
	void _set_up();
	void _apply_switches(const Arguments& args);

	// Building.
	void _rebuild();
	void _build();
	void _build_choose();
	void _build_joining();
	void _build_room();
	void _seat_row(int seat_number, const LobbyState::Seat& seat, bool hosting);
	PushButton* _button(const QString& text, bool primary, std::function<void()> action, double width = 0,
	                    double height = 0, int font_size = 0);
	void _hint(const std::string& key, const TextArgs& args = {});
	void _add(KitItem* item);
	void _lay_out();

	// Hosting and joining.
	void _host_room();
	QCoro::Task<> _join_public(std::string code);
	void _join_typed(const std::string& typed);
	void _join_address(const std::string& text);
	std::shared_ptr<NetLink> _new_link();
	void _drop_link();
	void _close_link();

	// Seats, readiness and the start.
	void _toggle_bot(int seat_number);
	void _fill_with_bots();
	std::vector<std::string> _bot_names() const;
	void _ask_start();
	void _start_match();
	void _hand_over(Launch::Mode mode, const Json& payload, std::int64_t seed);
	void _connect_link(NetLink* link);

	// Link notifications.
	void _on_lobby_changed(const LobbyState& lobby);
	void _on_match_started(const Json& payload);
	void _on_refused(const std::string& reason);
	void _on_closed(const std::string& reason);
	void _on_reconnecting(int attempt, int of);
	void _on_reconnected();
	void _on_seat_left(int seat);
	void _on_start_requested();

	// Every frame.
	void _schedule_frame();
	void _frame(double seconds);
	void _announce_clock(double seconds);
	bool _hosts_coded_room() const;
	void _take_shot();

	void _go_back();
	void _leave_to(std::string_view path);
	void _set_status(std::string key, TextArgs args = {});
	void _fail_unattended();
	std::string _player_name() const;

	Page _page = Page::CHOOSE;
	std::shared_ptr<NetLink> _link;
	std::optional<LobbyState> _lobby;
	std::string _status_key;
	TextArgs _status_args;
	bool _connecting = false;
	double _since_announce = 0.0;
	bool _ready_switch = false;
	bool _deal_switch = false;
	// "--host", "--join" or "--online" was given: nobody is there to read a note.
	bool _unattended = false;
	bool _failed_reported = false;
	bool _set_up_done = false;
	bool _handed_over = false;
	bool _deal_pending = false;
	// A hand-over the curtain did not take (one was up): tried again every frame.
	struct Handover {
		Launch::Mode mode = Launch::Mode::LOCAL;
		Json payload;
		std::int64_t seed = 0;
	};
	std::optional<Handover> _retry_handover;
	// The room code this lobby announced, so that it can withdraw it.
	std::string _announced_code;

	LobbyField* _code_field = nullptr;
	LobbyField* _name_field = nullptr;
	KitItem* _background = nullptr;
	KitItem* _column = nullptr;

	TimerId _frame_timer = NO_TIMER;
	std::int64_t _last_frame_ms = 0;
	std::string _shot_path;
	int _shot_frames = -1;
};

}  // namespace kadi

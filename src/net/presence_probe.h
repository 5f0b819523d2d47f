#pragma once
// The home screen's presence probe: signs in, enters the hall over a socket of its own (no match)
// and reports how many people are there and how many open tables the hall has heard of, once at
// once and again whenever the hall changes. A stop while the start still waits on the server wins:
// the start then closes whatever it had opened.
#include <cstdint>
#include <string>

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include "net/server_account.h"

namespace kadi {

class NakamaTransport;
class NetHall;

class PresenceProbe : public QObject {
	Q_OBJECT

public:
	// Signs in through account.
	explicit PresenceProbe(ServerAccount account, QObject* parent = nullptr);
	~PresenceProbe() override;
	PresenceProbe(const PresenceProbe&) = delete;
	PresenceProbe& operator=(const PresenceProbe&) = delete;

	// Nothing when already open.
	QCoro::Task<> start(std::string player_name);
	// Hands the frame time to the hall.
	void poll(double delta);
	// Leaves the hall and closes the connection; start may be called again afterwards.
	void stop();

	bool is_open() const { return _open; }
	// The hall while the probe is in it, else none.
	NetHall* hall() const { return _hall.data(); }

signals:
	// people: everyone in the hall, this player included; tables: the open tables heard of.
	void counted(int people, int tables);

private:
	void _report();

	ServerAccount _account;
	bool _open = false;
	// Bumped by every start and stop, so a start that waited knows whether it still counts.
	std::uint64_t _generation = 0;
	QPointer<NakamaTransport> _transport;
	QPointer<NetHall> _hall;
};

}  // namespace kadi

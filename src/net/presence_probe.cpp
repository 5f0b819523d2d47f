/*
 * Enters the hall over a hall-only connection and emits its population and number of open tables,
 * once on entry and again whenever the hall changes. start waits twice, and a stop, a restart or
 * the probe's deletion may come during either wait, so each run checks that it is still the
 * current one before going on. poll has to be called for the hall to be polled.
 */
#include "net/presence_probe.h"

#include <utility>

#include "net/nakama_transport.h"
#include "net/net_hall.h"

namespace kadi {

PresenceProbe::PresenceProbe(ServerAccount account, QObject* parent) : QObject(parent), _account(std::move(account)) {}

PresenceProbe::~PresenceProbe() {
	stop();
}

QCoro::Task<> PresenceProbe::start(std::string player_name) {
	if (_open) {
		co_return;
	}
	_open = true;
	// A first run holds 1; stop makes it 2 and a new start 3, so the first run knows it is stale
	// although _open is true again.
	const std::uint64_t generation = ++_generation;
	QPointer<PresenceProbe> self(this);
	auto still_wanted = [&] { return self && self->_open && self->_generation == generation; };

	QPointer<NakamaTransport> transport = new NakamaTransport(_account, this);
	_transport = transport;
	const NetResult opened = co_await transport->open_hall_only(std::move(player_name));
	if (!still_wanted() || !opened.ok() || !transport) {
		if (still_wanted()) {
			stop();
		} else if (transport) {
			// A stop meanwhile has closed it already, unless the probe went with it.
			transport->close();
			transport->deleteLater();
		}
		co_return;
	}

	QPointer<NetHall> hall = new NetHall(this);
	_hall = hall;
	const NetResult entered = co_await hall->enter(transport->socket());
	if (!still_wanted() || !entered.ok() || !hall) {
		if (still_wanted()) {
			stop();
		} else {
			// Only this run's own objects are cleaned up here, as the members may belong to a
			// newer run or be gone with the probe.
			if (hall) {
				hall->leave();
				hall->deleteLater();
			}
			if (transport) {
				transport->close();
				transport->deleteLater();
			}
		}
		co_return;
	}
	connect(hall, &NetHall::changed, this, &PresenceProbe::_report);
	_report();
}

void PresenceProbe::_report() {
	if (_open && _hall && _hall->inside()) {
		emit counted(_hall->population(), _hall->tables().open_count());
	}
}

void PresenceProbe::poll(double delta) {
	if (_hall) {
		_hall->poll(delta);
	}
}

void PresenceProbe::stop() {
	_open = false;
	++_generation;
	if (_hall) {
		_hall->disconnect(this);
		_hall->leave();
		// Deletion is deferred because stop may be called from a handler of counted, while the
		// hall is still emitting changed.
		_hall->deleteLater();
	}
	_hall = nullptr;
	if (_transport) {
		_transport->close();
		_transport->deleteLater();
	}
	_transport = nullptr;
}

}  // namespace kadi

#pragma once
// Joins callers onto work already under way: the first caller runs it and finishes the flight, later
// callers await the flight and get the same result. Used where two screens may start the same
// sign-in or renewal at once and the account must end with one session.
#include <chrono>
#include <memory>

#include <QObject>
#include <qcoro/qcorotask.h>

#include "net/net_transport.h"
#include "platform/tasks.h"

namespace kadi {

class Flight : public QObject {
	Q_OBJECT

public:
	Flight() = default;
	Flight(const Flight&) = delete;
	Flight& operator=(const Flight&) = delete;

	bool is_done() const { return _done; }
	const NetResult& result() const { return _result; }
	// The first call wins; later calls do nothing.
	void finish(NetResult result);

signals:
	void finished();

private:
	bool _done = false;
	NetResult _result;
};

// The flight's result once it has finished (at once when it already has).
QCoro::Task<NetResult> join_flight(std::shared_ptr<Flight> flight);

// Resumes after delay on the clock source in force (a manual clock in tests).
QCoro::Task<> pause_for(std::chrono::milliseconds delay);


}  // namespace kadi

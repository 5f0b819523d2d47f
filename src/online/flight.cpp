#include "online/flight.h"

#include <qcoro/qcorosignal.h>

#include "net/nakama/nakama_wait.h"

namespace kadi {

void Flight::finish(NetResult result) {
	if (_done) {
		return;
	}
	_done = true;
	_result = std::move(result);
	emit finished();
}

QCoro::Task<NetResult> join_flight(std::shared_ptr<Flight> flight) {
	if (!flight) {
		co_return NetResult::failure(NetError::UNAVAILABLE);
	}
	if (!flight->is_done()) {
		co_await qCoro(flight.get(), &Flight::finished);
	}
	co_return flight->result();
}

QCoro::Task<> pause_for(std::chrono::milliseconds delay) {
	// A completion that nobody answers ends by its time-out, which runs on the clock source.
	nakama::Completion timer(delay);
	co_await nakama::wait_for(&timer);
}

}  // namespace kadi

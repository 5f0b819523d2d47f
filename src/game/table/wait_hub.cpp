#include "game/table/wait_hub.h"

#include <cmath>

namespace kadi {

WaitHub::WaitHub() : _life(std::make_shared<int>(0)) {}

WaitHub::~WaitHub() { close(); }

std::int64_t WaitHub::to_ms(double seconds) {
	if (!(seconds > 0.0)) {
		return 0;
	}
	const double ms = seconds * 1000.0;
	if (!(ms < static_cast<double>(MAX_WAIT_MS))) {
		return MAX_WAIT_MS;
	}
	return static_cast<std::int64_t>(std::llround(ms));
}

void WaitHub::_end(const std::shared_ptr<State>& state, bool completed) {
	if (state->done) {
		return;
	}
	state->done = true;
	state->completed = completed;
	if (state->handle) {
		std::coroutine_handle<> handle = state->handle;
		state->handle = {};
		handle.resume();
	}
}

WaitHub::Wait WaitHub::frame() {
	auto state = std::make_shared<State>();
	if (_closed) {
		state->done = true;
	} else {
		_frame_waits.push_back(state);
	}
	return Wait(state);
}

WaitHub::Wait WaitHub::after_ms(std::int64_t ms) {
	auto state = std::make_shared<State>();
	if (_closed) {
		state->done = true;
		return Wait(state);
	}
	State* key = state.get();
	const std::weak_ptr<int> life = _life;
	state->timer = call_later(ms, [this, life, key] {
		if (life.expired()) {
			return;
		}
		auto found = _timed.find(key);
		if (found == _timed.end()) {
			return;
		}
		std::shared_ptr<State> ending = found->second;
		_timed.erase(found);
		_end(ending, true);
	});
	if (state->timer == NO_TIMER) {
		// No clock can run timers here (no application): a wait that could never end is cut short.
		state->done = true;
		return Wait(state);
	}
	_timed.emplace(key, state);
	return Wait(state);
}

void WaitHub::next_frame() {
	if (_closed) {
		return;
	}
	for (auto& state : _frame_waits) {
		_resuming.push_back(std::move(state));
	}
	_frame_waits.clear();
	const std::weak_ptr<int> life = _life;
	while (!_resuming.empty()) {
		std::shared_ptr<State> state = std::move(_resuming.front());
		_resuming.pop_front();
		_end(state, true);
		if (life.expired() || _closed) {
			// The resumed code closed (or destroyed) the hub; close ended what was left.
			return;
		}
	}
}

void WaitHub::close() {
	_closed = true;
	// Resumed coroutines return at once on false, but may have been waited for by others that ask
	// for new waits on their way out; those end at once since the hub is closed.
	while (!_frame_waits.empty() || !_resuming.empty() || !_timed.empty()) {
		std::vector<std::shared_ptr<State>> ending;
		for (auto& state : _frame_waits) {
			ending.push_back(std::move(state));
		}
		_frame_waits.clear();
		for (auto& state : _resuming) {
			ending.push_back(std::move(state));
		}
		_resuming.clear();
		for (auto& [key, state] : _timed) {
			cancel_timer(state->timer);
			ending.push_back(std::move(state));
		}
		_timed.clear();
		for (const auto& state : ending) {
			_end(state, false);
		}
	}
}

}  // namespace kadi

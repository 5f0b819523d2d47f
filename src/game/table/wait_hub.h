#pragma once
// The screen's waits: co_await a frame or a span of time on the platform clock (the manual clock
// in tests). Every wait ends exactly once and always resumes its coroutine: with true when the
// frame came or the time passed, with false when the hub was closed first (its screen is going
// away). So a coroutine never hangs on a screen that died, and never leaks its frame; after false
// it must return at once without touching its screen.
//
//   if (!co_await _waits.seconds(think) || !_is_current(self)) co_return;
#include <coroutine>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "platform/clock.h"

namespace kadi {

class WaitHub {
public:
	// The longest wait taken; longer ones (from absurd settings) are cut to it.
	static constexpr std::int64_t MAX_WAIT_MS = 1'000'000'000'000;

	struct State {
		std::coroutine_handle<> handle;
		bool done = false;
		bool completed = false;
		TimerId timer = NO_TIMER;
	};

	class Wait {
	public:
		explicit Wait(std::shared_ptr<State> state) : _state(std::move(state)) {}
		bool await_ready() const noexcept { return _state->done; }
		void await_suspend(std::coroutine_handle<> handle) noexcept { _state->handle = handle; }
		bool await_resume() const noexcept { return _state->completed; }

	private:
		std::shared_ptr<State> _state;
	};

	WaitHub();
	~WaitHub();
	WaitHub(const WaitHub&) = delete;
	WaitHub& operator=(const WaitHub&) = delete;

	// Ends at the next frame (next_frame).
	Wait frame();
	// Ends when ms have passed on the clock (0 or less: at the clock's next turn).
	Wait after_ms(std::int64_t ms);
	Wait seconds(double seconds) { return after_ms(to_ms(seconds)); }

	// A frame has come: every frame wait asked for before this call ends (waits asked for while
	// they resume wait for the next frame).
	void next_frame();
	// Ends every wait as cut short, and every later one at once. Resumed coroutines run from here.
	void close();
	bool is_closed() const { return _closed; }
	// Waits not yet ended.
	std::size_t pending() const { return _frame_waits.size() + _resuming.size() + _timed.size(); }

	// Seconds as whole clock milliseconds, rounded, within 0..MAX_WAIT_MS (NaN reads as 0).
	static std::int64_t to_ms(double seconds);

private:
	static void _end(const std::shared_ptr<State>& state, bool completed);

	std::vector<std::shared_ptr<State>> _frame_waits;
	std::deque<std::shared_ptr<State>> _resuming;
	std::map<State*, std::shared_ptr<State>> _timed;
	bool _closed = false;
	// Timer callbacks hold a weak copy, so a callback that outlives the hub does nothing.
	std::shared_ptr<int> _life;
};

}  // namespace kadi

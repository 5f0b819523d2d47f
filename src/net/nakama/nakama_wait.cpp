/*
 * Ends a wait once, by answer, time-out or abort: finish records the end, cancels the timer and
 * emits the signal wait_for resumes on. It also blanks secrets out of texts.
 */
#include "net/nakama/nakama_wait.h"

#include <qcoro/qcorosignal.h>

namespace kadi::nakama {

namespace {
constexpr std::string_view REDACTED = "***";
}

Completion::Completion(std::chrono::milliseconds timeout) {
	// A QPointer, not this: a timer left on another clock source must find nothing to end.
	QPointer<Completion> self(this);
	_timer = call_later(timeout.count(), [self] {
		if (self) {
			self->_timer = NO_TIMER;
			self->finish(End::TIMED_OUT);
		}
	});
}

Completion::~Completion() {
	if (_timer != NO_TIMER) {
		cancel_timer(_timer);
	}
}

void Completion::finish(End end) {
	if (_end != End::PENDING || end == End::PENDING) {
		return;
	}
	_end = end;
	if (_timer != NO_TIMER) {
		cancel_timer(_timer);
		_timer = NO_TIMER;
	}
	emit finished();
}

QCoro::Task<> wait_for(Completion* completion) {
	// A signal already emitted does not come again, so awaiting it would hang.
	if (completion == nullptr || completion->is_finished()) {
		co_return;
	}
	co_await qCoro(completion, &Completion::finished);
}

std::string redact(std::string text, const std::vector<std::string>& secrets) {
	for (const auto& secret : secrets) {
		if (secret.empty()) {
			continue;
		}
		std::size_t at = 0;
		while ((at = text.find(secret, at)) != std::string::npos) {
			text.replace(at, secret.size(), REDACTED);
			// Stepping past the marker keeps a secret such as "*" from matching it forever.
			at += REDACTED.size();
		}
	}
	return text;
}

}  // namespace kadi::nakama

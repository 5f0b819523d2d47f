#pragma once
// The one way the client and socket wait: a Completion that ends exactly once, by its answer, its
// time-out or its abandonment, awaited through its finished() signal. The awaiting coroutine frame
// owns it (not the client or socket), so it outlives them: when they go away mid-call, they only
// end it as ABORTED and the frame resumes on the next turn of the loop without touching them.
#include <chrono>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include "platform/clock.h"

namespace kadi::nakama {

class Completion : public QObject {
	Q_OBJECT

public:
	enum class End { PENDING, ANSWERED, TIMED_OUT, ABORTED };

	// Ends itself as TIMED_OUT after timeout, on the clock source in force.
	explicit Completion(std::chrono::milliseconds timeout);
	~Completion() override;
	Completion(const Completion&) = delete;
	Completion& operator=(const Completion&) = delete;

	End end() const { return _end; }
	bool is_finished() const { return _end != End::PENDING; }
	// The first end wins; later calls do nothing.
	void finish(End end);

signals:
	void finished();

private:
	End _end = End::PENDING;
	TimerId _timer = NO_TIMER;
};

// Resumes once completion has ended (at once when it already has).
QCoro::Task<> wait_for(Completion* completion);

// The text with every occurrence of each non-empty secret replaced by "***".
std::string redact(std::string text, const std::vector<std::string>& secrets);

}  // namespace kadi::nakama

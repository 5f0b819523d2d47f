#pragma once
// Shared pieces of the game-server client tests: the application object, running a task to its end
// on the main loop, recording signals, and capturing what the code under test writes to the log.
// Every wait is bounded by a guard timer and ends as soon as what it waits for has happened.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <unistd.h>

namespace kadi::test {

inline constexpr std::chrono::milliseconds GUARD{5000};

// The one application object of the test program, made on first use and kept to the end.
inline QCoreApplication& app() {
	static int argc = 1;
	static char name[] = "nakama_tests";
	static char* argv[] = {name, nullptr};
	static QCoreApplication* instance =
		QCoreApplication::instance() != nullptr ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
	return *instance;
}

// The first member of a fixture: makes sure the application exists before the other members, and
// once they are gone deletes what they left for deletion on a later turn of the loop.
class LoopScope {
public:
	LoopScope() { app(); }
	~LoopScope() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
	LoopScope(const LoopScope&) = delete;
	LoopScope& operator=(const LoopScope&) = delete;
};

// Runs the loop until task has ended; nothing when the guard ran out first.
template <typename T>
std::optional<T> run(QCoro::Task<T> task, std::chrono::milliseconds guard = GUARD) {
	std::optional<T> result;
	QEventLoop loop;
	QObject context;
	bool finished = false;
	QCoro::connect(std::move(task), &context, [&](T value) {
		result = std::move(value);
		finished = true;
		loop.quit();
	});
	if (!finished) {
		QTimer::singleShot(guard, &loop, &QEventLoop::quit);
		loop.exec();
	}
	return result;
}

// The failure a call ends with (kind NONE on success), so that calls of any result type line up.
template <typename Result>
QCoro::Task<decltype(Result::error)> failure_of(QCoro::Task<Result> task) {
	const Result result = co_await std::move(task);
	co_return result.error;
}

// Keeps every value a one-argument signal carries.
template <typename T>
class Recorder {
public:
	template <typename Source, typename Signal>
	Recorder(Source* source, Signal signal) {
		QObject::connect(source, signal, &_context, [this](const T& value) {
			_items.push_back(value);
			if (_loop != nullptr && _items.size() >= _wanted) {
				_loop->quit();
			}
		});
	}
	// True once at least count values have arrived.
	bool wait(std::size_t count, std::chrono::milliseconds guard = GUARD) {
		if (_items.size() >= count) {
			return true;
		}
		QEventLoop loop;
		_loop = &loop;
		_wanted = count;
		QTimer::singleShot(guard, &loop, &QEventLoop::quit);
		loop.exec();
		_loop = nullptr;
		return _items.size() >= count;
	}
	const std::vector<T>& items() const { return _items; }
	std::size_t size() const { return _items.size(); }
	void clear() { _items.clear(); }

private:
	QObject _context;
	std::vector<T> _items;
	QEventLoop* _loop = nullptr;
	std::size_t _wanted = 0;
};

// Counts a signal without arguments.
class Counter {
public:
	template <typename Source, typename Signal>
	Counter(Source* source, Signal signal) {
		QObject::connect(source, signal, &_context, [this] {
			++_count;
			if (_loop != nullptr && _count >= _wanted) {
				_loop->quit();
			}
		});
	}
	bool wait(std::size_t count, std::chrono::milliseconds guard = GUARD) {
		if (_count >= count) {
			return true;
		}
		QEventLoop loop;
		_loop = &loop;
		_wanted = count;
		QTimer::singleShot(guard, &loop, &QEventLoop::quit);
		loop.exec();
		_loop = nullptr;
		return _count >= count;
	}
	std::size_t count() const { return _count; }

private:
	QObject _context;
	std::size_t _count = 0;
	QEventLoop* _loop = nullptr;
	std::size_t _wanted = 0;
};

// Everything written to the error stream (where log lines go) and through Qt's message handler
// while it lives.
class LogCapture {
public:
	LogCapture() {
		std::fflush(stderr);
		_file = std::tmpfile();
		_saved_fd = ::dup(STDERR_FILENO);
		if (_file != nullptr && _saved_fd >= 0) {
			::dup2(::fileno(_file), STDERR_FILENO);
		}
		_messages().clear();
		_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
			_messages() += text.toStdString() + "\n";
		});
	}
	~LogCapture() {
		restore();
		if (_file != nullptr) {
			std::fclose(_file);
		}
	}
	LogCapture(const LogCapture&) = delete;
	LogCapture& operator=(const LogCapture&) = delete;

	// Stops capturing and gives everything captured.
	std::string text() {
		restore();
		std::string out;
		if (_file != nullptr) {
			std::rewind(_file);
			char buffer[4096];
			std::size_t read = 0;
			while ((read = std::fread(buffer, 1, sizeof buffer, _file)) > 0) {
				out.append(buffer, read);
			}
		}
		return out + _messages();
	}

private:
	static std::string& _messages() {
		static std::string messages;
		return messages;
	}
	void restore() {
		if (_restored) {
			return;
		}
		_restored = true;
		std::fflush(stderr);
		if (_saved_fd >= 0) {
			::dup2(_saved_fd, STDERR_FILENO);
			::close(_saved_fd);
		}
		qInstallMessageHandler(_previous);
	}

	std::FILE* _file = nullptr;
	int _saved_fd = -1;
	bool _restored = false;
	QtMessageHandler _previous = nullptr;
};

}  // namespace kadi::test

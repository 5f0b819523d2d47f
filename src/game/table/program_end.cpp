#include "game/table/program_end.h"

#include <utility>

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/log.h"

namespace kadi {

namespace {

std::function<void(int)>& hook() {
	static std::function<void(int)> in_force;
	return in_force;
}

}  // namespace

void end_program(int code) {
	if (hook()) {
		hook()(code);
		return;
	}
	// QCoreApplication::exit does nothing while the loop is not yet running (a table set up before
	// exec() may already know it cannot go on), so the request waits in the loop's queue.
	if (QCoreApplication* app = QCoreApplication::instance()) {
		QMetaObject::invokeMethod(app, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
	}
}

void end_program_unable(std::string_view tag, std::string_view reason) {
	log_line(tag, reason);
	end_program(CANNOT_GO_ON_EXIT);
}

void set_program_end(std::function<void(int)> new_hook) { hook() = std::move(new_hook); }

}  // namespace kadi

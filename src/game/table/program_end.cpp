#include "game/table/program_end.h"

#include <utility>

#include <QCoreApplication>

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
	QCoreApplication::exit(code);
}

void set_program_end(std::function<void(int)> new_hook) { hook() = std::move(new_hook); }

}  // namespace kadi

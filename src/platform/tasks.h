#pragma once
// Small helpers for coroutines on the main loop, shared by every library that starts one.
#include <qcoro/qcorotask.h>

namespace kadi {

// Lets a started call run to its end without anyone awaiting it.
template <typename T>
void let_run(QCoro::Task<T> task) {
	(void)task;
}

}  // namespace kadi

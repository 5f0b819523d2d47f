/*
 * Ends quiet playback without suspending, whatever the batch holds.
 */
#include "game/table/table_seams.h"

namespace kadi {

QCoro::Task<> QuietDirector::play(Json) { co_return; }

}  // namespace kadi

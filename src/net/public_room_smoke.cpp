/*
 * Plays both sides of a public-room meeting in one process and turns what the two links observe
 * into a report and an exit code. run_public_room_smoke blocks in a local event loop while the
 * smoke coroutine opens one link, then the other, with run_frames polling them between the stages.
 * The order matters: the first link gets time alone before the second opens, the verdict is read
 * while both are still open, and closing comes after it.
 */
#include "net/public_room_smoke.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include "net/endpoints.h"
#include "net/nakama/nakama_wait.h"
#include "net/net_link.h"
#include "net/server_match.h"
#include "platform/clock.h"

namespace kadi {

namespace {

namespace words = public_room_smoke_words;

constexpr int SEAT_COUNT = 4;
// One frame of a 60 Hz loop.
constexpr std::int64_t FRAME_MS = 16;
// These are fixed waits, not deadlines: a passing run spends at least 1000 + 4000 + 500 = 5500 ms
// in them, however soon the links are ready.
constexpr std::int64_t AFTER_FIRST_MS = 1000;
constexpr std::int64_t HANDSHAKE_MS = 4000;
constexpr std::int64_t AFTER_CLOSE_MS = 500;
constexpr double MS_PER_SECOND = 1000.0;

std::string_view yes_no(bool value) {
	return value ? words::YES : words::NO;
}

// Lets frames run for ms, polling the links every frame with the time since the last.
QCoro::Task<> run_frames(std::int64_t ms, std::vector<QPointer<NetLink>> links) {
	const std::int64_t until = monotonic_ms() + ms;
	std::int64_t last = monotonic_ms();
	while (monotonic_ms() < until) {
		// Nothing here completes the frame, so the wait runs out its time while the event loop
		// goes on working.
		nakama::Completion frame{std::chrono::milliseconds(FRAME_MS)};
		co_await nakama::wait_for(&frame);
		const std::int64_t now = monotonic_ms();
		for (const auto& link : links) {
			// A link deleted during the wait reads as null and is skipped.
			if (link) {
				// The measured time is passed, not the nominal one: a frame that took 20 ms hands
				// over 0.02.
				link->poll(static_cast<double>(now - last) / MS_PER_SECOND);
			}
		}
		last = now;
	}
}

void print_opening(std::ostream& out, std::string_view label, const NetResult& result, const NetLink& link) {
	out << label << net_error_name(result.error) << words::ROLE << (link.is_host() ? words::HOST : words::CLIENT)
	    << words::SEAT << link.seat << '\n';
}

void print_lobby(std::ostream& out, const LobbyState& lobby) {
	out << words::HOST_SEES;
	for (const auto& seat : lobby.seats()) {
		out << (seat.kind == LobbyState::Kind::EMPTY ? std::string(words::EMPTY_NAME) : seat.name) << '('
		    << LobbyState::kind_name(seat.kind) << ") ";
	}
	out << words::OCCUPIED << lobby.occupied() << words::CAN_START << yes_no(lobby.can_start()) << '\n';
}

// The streams must outlive every suspension; the caller sees to that by blocking until the result
// is in.
QCoro::Task<int> smoke(std::ostream* out_stream, std::ostream* err_stream, ServerAccount account) {
	std::ostream& out = *out_stream;
	std::ostream& err = *err_stream;
	out << words::SERVER << Endpoints::describe() << '\n';
	out << words::ROOM << Endpoints::public_room() << '\n';

	QPointer<NetLink> first = new NetLink();
	QPointer<NetLink> second = new NetLink();
	first->set_match_opener(server_match_opener(account));
	second->set_match_opener(server_match_opener(account));
	// The links have no parent, so every return below goes through here to delete them. Deleting a
	// null pointer does nothing, should one be gone already.
	const auto finish = [&](int code) {
		delete first.data();
		delete second.data();
		return code;
	};

	const NetResult first_result = co_await first->open_public(std::string(words::FIRST_NAME), SEAT_COUNT);
	print_opening(out, words::FIRST, first_result, *first);
	if (!first_result.ok()) {
		err << words::FIRST << first_result.detail << '\n';
		out << words::FAIL << '\n';
		co_return finish(1);
	}
	// Named lists: GCC cannot keep a braced list alive across a suspension.
	const std::vector<QPointer<NetLink>> only_first{first};
	const std::vector<QPointer<NetLink>> both{first, second};
	co_await run_frames(AFTER_FIRST_MS, only_first);

	int lobby_updates = 0;
	// Connected before the opening, so that updates arriving during it are counted too.
	QObject::connect(second, &NetLink::lobby_changed, second, [&lobby_updates] { ++lobby_updates; });
	const NetResult second_result = co_await second->open_public(std::string(words::SECOND_NAME), SEAT_COUNT);
	print_opening(out, words::SECOND, second_result, *second);
	if (!second_result.ok()) {
		err << words::SECOND << second_result.detail << '\n';
		first->close();
		out << words::FAIL << '\n';
		co_return finish(1);
	}
	co_await run_frames(HANDSHAKE_MS, both);

	out << words::GUEST_SEAT << second->seat << '\n';
	out << words::LOBBY_UPDATES << lobby_updates << '\n';
	if (first->lobby) {
		print_lobby(out, *first->lobby);
	}
	// False when both are host and also when neither is.
	const bool one_host = first->is_host() != second->is_host();
	const bool guest_seated = second->seat > 0;
	// Without a lobby on the first link this is false, and the check fails.
	const bool host_saw = first->lobby && first->lobby->occupied() >= 2;
	out << words::ONE_HOST << yes_no(one_host) << '\n';
	out << words::GUEST_SEATED << yes_no(guest_seated) << '\n';
	out << words::HOST_SAW << yes_no(host_saw) << '\n';

	first->close();
	second->close();
	co_await run_frames(AFTER_CLOSE_MS, both);
	const bool pass = one_host && guest_seated && host_saw;
	out << (pass ? words::PASS : words::FAIL) << '\n';
	co_return finish(pass ? 0 : 1);
}

}  // namespace

int run_public_room_smoke(const Arguments& args, std::ostream& out, std::ostream& err, ServerAccount account) {
	// Has to come before the coroutine starts, which reads the endpoints at once.
	Endpoints::load_config(args);
	std::optional<int> code;
	QEventLoop loop;
	QObject context;
	QCoro::connect(smoke(&out, &err, std::move(account)), &context, [&](int result) {
		code = result;
		loop.quit();
	});
	// A task that has already ended called quit on a loop not yet running, which has no effect;
	// exec would then wait forever.
	if (!code) {
		loop.exec();
	}
	out.flush();
	err.flush();
	// A loop that ended without a result counts as a failure.
	return code.value_or(1);
}

}  // namespace kadi

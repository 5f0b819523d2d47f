// Round and match reports and the queue of those waiting to be sent.
#include <cstdint>
#include <utility>

#include "online/backend.h"
#include "online/flight.h"
#include "online/online_keys.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/user_files.h"

namespace kadi {

namespace fs = std::filesystem;
namespace rq = report_queue_keys;

namespace {

// The queue is one per process, whichever Backend sends it.
struct QueueState {
	bool loaded = false;
	Json events = Json::array();
	fs::path path_override;
	// At most one send at a time.
	bool sending = false;
	// Bumped when the queue is pointed at another file, so a send under way leaves the new one alone.
	std::uint64_t generation = 0;
	// Events the cap has dropped from the front, so a send can tell whether the event it is sending
	// is still at the head when the answer comes.
	std::uint64_t dropped = 0;
};

QueueState& queue() {
	static QueueState instance;
	return instance;
}

void load_queue() {
	auto& q = queue();
	if (q.loaded) {
		return;
	}
	q.loaded = true;
	q.events = Json::array();
	const fs::path file = Backend::pending_path();
	const JsonRead read = read_user_json_file(file, backend_keys::LOG_TAG);
	if (read.status == JsonFileStatus::MISSING || read.status == JsonFileStatus::UNREADABLE) {
		return;
	}
	const Json& events = member(read.value, rq::EVENTS);
	if (read.status != JsonFileStatus::OK || !events.is_array()) {
		// Not a queue of ours: keep it for the player rather than write over it.
		keep_file_aside(file, backend_keys::LOG_TAG);
		return;
	}
	std::size_t unreadable = 0;
	for (const Json& event : events) {
		if (event.is_object()) {
			q.events.push_back(event);
		} else {
			++unreadable;
		}
	}
	if (unreadable > 0) {
		log_line(backend_keys::LOG_TAG,
		         "left out " + std::to_string(unreadable) + " entries that are not reports in " + file.string());
	}
}

// On failure the queue in memory stays and serves the rest of the run.
void write_queue() {
	const fs::path file = Backend::pending_path();
	Json out = Json::object();
	out[rq::EVENTS] = queue().events;
	if (!write_user_json_file(file, out)) {
		log_line(backend_keys::LOG_TAG, std::string(backend_keys::COULD_NOT_WRITE) + file.string());
	}
}

void enqueue(Json event) {
	auto& q = queue();
	load_queue();
	q.events.push_back(std::move(event));
	while (q.events.size() > Backend::QUEUE_CAP) {
		q.events.erase(q.events.begin());
		++q.dropped;
	}
	write_queue();
}

bool has_landed(const Json& reply) {
	return reply.is_object() && member(reply, reply_keys::OK) == Json(true);
}

}  // namespace

fs::path Backend::pending_path_for(const Arguments& args) {
	return user_dir() / profile_file_name(rq::FILE_STEM, rq::FILE_EXTENSION, args, ProfilePick::FIRST);
}

fs::path Backend::pending_path() {
	const auto& q = queue();
	return q.path_override.empty() ? pending_path_for(user_arguments()) : q.path_override;
}

void Backend::use_path(const fs::path& path) {
	auto& q = queue();
	q.path_override = path;
	q.loaded = false;
	q.events = Json::array();
	++q.generation;
	q.sending = false;
}

void Backend::report_round(Json entries, int winner, std::vector<int> knocked_out) {
	Json event = Json::object();
	event[rq::KNOCKED_OUT] = knocked_out;
	event[rq::PLAYERS] = std::move(entries);
	event[rq::TYPE] = std::string(backend_keys::RPC_REPORT_ROUND);
	event[rq::WINNER] = winner;
	enqueue(std::move(event));
	let_run(flush_pending());
}

void Backend::report_match(Json entries, int champion, bool knockout) {
	Json event = Json::object();
	event[rq::CHAMPION] = champion;
	event[rq::KNOCKOUT] = knockout;
	event[rq::PLAYERS] = std::move(entries);
	event[rq::TYPE] = std::string(backend_keys::RPC_REPORT_MATCH);
	enqueue(std::move(event));
	let_run(flush_pending());
}

Json Backend::resolve_players(const Json& entries, std::string_view session_user_id) {
	Json players = Json::array();
	if (!entries.is_array()) {
		return players;
	}
	for (const Json& entry : entries) {
		if (!entry.is_object()) {
			continue;
		}
		const std::string user = json_string(member(entry, rq::USER));
		const std::string bot = json_string(member(entry, rq::BOT));
		Json credited = Json::object();
		if (!user.empty()) {
			credited[rq::USER] = user;
		} else if (!bot.empty()) {
			// A bot by its persona's username, never by the name on screen.
			credited[rq::BOT] = bot;
		} else if (json_bool(member(entry, rq::LOCAL), false) && !session_user_id.empty()) {
			// The local seat counts for whoever is signed in when the report goes.
			credited[rq::USER] = std::string(session_user_id);
		} else {
			credited[rq::USER] = "";
		}
		players.push_back(std::move(credited));
	}
	return players;
}

std::string Backend::report_call(const Json& event) {
	return json_string(member(event, rq::TYPE)) == backend_keys::RPC_REPORT_MATCH
		       ? std::string(backend_keys::RPC_REPORT_MATCH)
		       : std::string(backend_keys::RPC_REPORT_ROUND);
}

Json Backend::report_body(const Json& event, std::string_view session_user_id) {
	Json body = Json::object();
	if (report_call(event) == backend_keys::RPC_REPORT_MATCH) {
		body[rq::CHAMPION] = json_int(member(event, rq::CHAMPION), NO_SEAT);
		body[rq::KNOCKOUT] = json_bool(member(event, rq::KNOCKOUT), false);
		body[rq::PLAYERS] = resolve_players(member(event, rq::PLAYERS), session_user_id);
		return body;
	}
	const Json& knocked_out = member(event, rq::KNOCKED_OUT);
	body[rq::KNOCKED_OUT] = knocked_out.is_array() ? knocked_out : Json::array();
	body[rq::PLAYERS] = resolve_players(member(event, rq::PLAYERS), session_user_id);
	body[rq::WINNER] = json_int(member(event, rq::WINNER), NO_SEAT);
	return body;
}

QCoro::Task<> Backend::flush_pending() {
	auto& q = queue();
	// The send under way takes whatever is queued meanwhile.
	if (q.sending || !online()) {
		co_return;
	}
	q.sending = true;
	load_queue();
	const std::uint64_t generation = q.generation;
	QPointer<Backend> self(this);
	while (true) {
		if (q.events.empty()) {
			write_queue();
			break;
		}
		if (!self || !self->online()) {
			break;
		}
		const Json event = q.events.front();
		const std::uint64_t dropped = q.dropped;
		const Json reply = co_await self->_call(report_call(event), report_body(event, self->session_user_id()));
		if (q.generation != generation) {
			// The queue now belongs to another file; nothing here is ours to change.
			co_return;
		}
		if (!has_landed(reply)) {
			// It stays at the head with everything behind it, to be tried at the next chance.
			write_queue();
			break;
		}
		// A confirmed report is never sent again: it leaves the file at once. When the cap has
		// dropped it from the front meanwhile, it is gone already.
		if (q.dropped == dropped && !q.events.empty()) {
			q.events.erase(q.events.begin());
		}
		write_queue();
	}
	q.sending = false;
	if (self) {
		emit self->flush_finished();
	}
}

}  // namespace kadi

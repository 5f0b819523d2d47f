// Personalities and the roster functions of Bot: the local cast, seeded seat orders and persona
// lookups by display name.
#include "players/bot_personality.h"

#include "locale/strings.h"
#include "platform/rng.h"
#include "players/bot.h"
#include "players/bot_keys.h"
#include "players/bot_weights.h"

namespace kadi {

std::string_view personality_name_of(Personality style) {
	switch (style) {
		case Personality::ADVERSARIAL:
			return personality_names::ADVERSARIAL;
		case Personality::FRIENDLY:
			return personality_names::FRIENDLY;
		case Personality::CHAOTIC:
			return personality_names::CHAOTIC;
		default:
			return personality_names::CALM;
	}
}

double bluff_rate_of(Personality style) {
	const auto i = static_cast<std::size_t>(style);
	// The bound keeps PERSONALITY_NB, or any other value cast to the type, from reading past the
	// table; such a value gets a chance of 0.0.
	return i < PERSONALITY_COUNT ? BLUFF_RATE[i] : 0.0;
}

namespace {

// The same Fisher-Yates walk as the deck's, on a generator of its own, so one seed gives one
// seat order on every machine.
std::vector<CastRow> shuffled(std::vector<CastRow> rows, std::int64_t game_seed) {
	Rng rng(game_seed);
	// The test reads i before the decrement, so the body runs from the last index down to 1: three
	// rows give i = 2, then 1. An empty or one-row list draws nothing from the generator and comes
	// back as it was.
	for (std::size_t i = rows.size(); i-- > 1;) {
		const auto j = static_cast<std::size_t>(rng.range(0, static_cast<std::int64_t>(i)));
		std::swap(rows[i], rows[j]);
	}
	return rows;
}

// The comparison is with the text of the language in force now, so a name kept from before a
// language change may find no row. The pointer leads into the constant cast and stays valid for
// the whole run.
const PersonaRow* persona_named(std::string_view who) {
	for (const PersonaRow& row : Bot::LOCAL_CAST) {
		if (Strings::text(row.key) == who) {
			return &row;
		}
	}
	return nullptr;
}

}  // namespace

std::string Bot::personality_name_of(Personality style) { return std::string(kadi::personality_name_of(style)); }

std::string Bot::personality_name() const { return personality_name_of(personality); }

Json Bot::local_roster() {
	Json rows = Json::array();
	for (const PersonaRow& persona : LOCAL_CAST) {
		Json row = Json::object();
		row[roster_keys::NAME] = Strings::text(persona.key);
		row[roster_keys::USERNAME] = std::string(persona.username);
		row[roster_keys::PERSONALITY] = personality_name_of(persona.style);
		row[roster_keys::COLOR] = std::string(persona.color);
		row[roster_keys::TAGLINE] = "";
		row[roster_keys::CHAOS_NOISE] = 0.0;
		row[roster_keys::WILD_RATE] = 0.0;
		rows.push_back(std::move(row));
	}
	return rows;
}

bool Bot::is_bot_name(std::string_view who) { return persona_named(who) != nullptr; }

std::string Bot::username_of(std::string_view who) {
	const PersonaRow* row = persona_named(who);
	return row != nullptr ? std::string(row->username) : std::string();
}

std::string Bot::color_of(std::string_view who) {
	const PersonaRow* row = persona_named(who);
	return row != nullptr ? std::string(row->color) : std::string();
}

std::vector<CastRow> Bot::cast_for(std::int64_t game_seed) {
	return shuffled(std::vector<CastRow>(TRIO.begin(), TRIO.end()), game_seed);
}

std::vector<CastRow> Bot::full_roster_for(std::int64_t game_seed) {
	std::vector<CastRow> rows(TRIO.begin(), TRIO.end());
	// The spare joins before the shuffle and can land in any seat. With four rows the walk starts
	// at i = 3 instead of 2, so the order for a seed is not cast_for's order with the spare put at
	// the end.
	rows.push_back(SPARE);
	return shuffled(std::move(rows), game_seed);
}

Json Bot::current_weights() { return BotWeights::current(); }

}  // namespace kadi

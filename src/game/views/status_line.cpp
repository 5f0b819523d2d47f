/*
 * Composes the line in two stages: status_text collects parts from the view in a fixed order and
 * joins them, and refresh passes the result to set_text. status_text is static and reads only its
 * arguments and the string tables, so it works without an item. Sentences about a player go
 * through the TextAbout callback, which about_names can build from a plain list of names.
 */
#include "game/views/status_line.h"

#include <algorithm>

#include "engine/game_state.h"
#include "game/views/table_metrics.h"
#include "game/views/views_keys.h"
#include "locale/string_keys.h"
#include "locale/strings.h"

namespace kadi {

StatusLine::StatusLine(QGraphicsItem* parent) : KitItem(parent) {
	setObjectName(QString::fromUtf8(views_keys::STATUS_LINE.data()));
	set_pointer_mode(PointerMode::IGNORE);
	_label = new Label(QString(), FONT_SIZE, INK, this);
	_label->set_alignment(Qt::AlignCenter);
	_label->set_elide(true);
}

void StatusLine::on_resized() {
	// The label is null until the constructor body creates it, so a resize before that is skipped.
	if (_label != nullptr) {
		_label->set_size(size());
	}
}

double StatusLine::needed_height() const {
	return std::max(_label->content_size().height(), TableMetrics::STATUS_ROW_MIN);
}

std::string StatusLine::status_text(const Json& view, int seat, int actor, const TextAbout& about) {
	// An empty callback is allowed: the key's text is then used without a name.
	const auto about_seat = [&about](std::string_view key, int player) {
		return about ? about(key, player) : Strings::text(key);
	};
	std::vector<std::string> parts;
	const int phase = json_int32(member(view, state_keys::PHASE), static_cast<int>(Phase::PLAY));
	if (phase == static_cast<int>(Phase::ROUND_OVER) || phase == static_cast<int>(Phase::MATCH_OVER)) {
		parts.push_back(about_seat(views_keys::WINNER, json_int32(member(view, state_keys::WINNER), -1)));
		std::string list(views_keys::LIST_OPEN);
		const Json& scores = member(view, state_keys::SCORES);
		if (scores.is_array()) {
			for (std::size_t i = 0; i < scores.size(); ++i) {
				if (i > 0) {
					list += views_keys::LIST_SEPARATOR;
				}
				list += std::to_string(json_int(scores[i], 0));
			}
		}
		list += views_keys::LIST_CLOSE;
		parts.push_back(Strings::text(views_keys::SCORES, {list}));
	} else if (phase == static_cast<int>(Phase::CATCH_WINDOW)) {
		parts.push_back(
			about_seat(views_keys::FINISHED_UNCALLED, json_int32(member(view, state_keys::PENDING_FINISHER), -1)));
	} else if (actor >= 0 && actor == seat) {
		// Reached only outside the over phases and the catch window, so those texts replace this
		// one even when the local seat is the actor. The actor >= 0 test stops an actor of -1 from
		// matching a seat of -1.
		parts.push_back(Strings::text(views_keys::YOUR_TURN));
	}
	const int stack = json_int32(member(view, state_keys::PENALTY_STACK), 0);
	if (stack > 0) {
		parts.push_back(Strings::text(views_keys::PENALTY, {stack}));
	}
	if (json_int32(member(view, state_keys::JUMP_PENDING), 0) > 0) {
		parts.push_back(Strings::text(views_keys::JACK_PENDING));
	}
	// With no parts the result is an empty string, as when another seat acts in play with no
	// penalty or jump pending.
	std::string out;
	for (std::size_t i = 0; i < parts.size(); ++i) {
		if (i > 0) {
			out += views_keys::STATUS_SEPARATOR;
		}
		out += parts[i];
	}
	return out;
}

TextAbout StatusLine::about_names(std::vector<std::string> names, int own_seat) {
	// The callback owns the moved list, so it stays valid after about_names returns. A seat
	// outside the list, such as the -1 passed when the view names no winner, gets an empty name.
	return [names = std::move(names), own_seat](std::string_view key, int seat) {
		if (seat == own_seat) {
			const std::string own = std::string(key) + std::string(string_keys::SELF_SUFFIX);
			if (Strings::has(own)) {
				return Strings::text(own);
			}
		}
		const bool known = seat >= 0 && seat < static_cast<int>(names.size());
		return Strings::text(key, {known ? names[static_cast<std::size_t>(seat)] : std::string()});
	};
}

void StatusLine::refresh(const Json& view, int seat, int actor, const TextAbout& about) {
	set_text(QString::fromStdString(status_text(view, seat, actor, about)));
}

void StatusLine::set_text(const QString& text) {
	// Unchanged text is not handed to the label again, so repeated refreshes with the same line
	// leave it alone.
	if (_label->text() != text) {
		_label->set_text(text);
	}
}

QString StatusLine::text() const { return _label->text(); }

}  // namespace kadi

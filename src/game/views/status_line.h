#pragma once
// The status line under the opponents: one line of text rewritten on every refresh from the
// local seat's view. Its parts, joined by three blanks:
//   round or match over   the winner ("ui.winner", about the winning seat) and the scores
//                         ("ui.scores" with the totals written "[a, b, c]");
//   catch window          the finisher who did not call ("ui.finished_uncalled");
//   the local seat acts   "ui.your_turn";
//   in every phase        "ui.penalty" with the owed cards while a penalty stands, and
//                         "ui.jack_pending" while a jump is pending.
// Other parts of the table write their own lines between refreshes (set_text).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/kit_widgets.h"
#include "game/views/view_types.h"
#include "platform/json.h"

namespace kadi {

// A text about a player: the key's ".self" wording for the local seat when the tables hold it,
// else the key's text with the player's name filled in.
using TextAbout = std::function<std::string(std::string_view key, int seat)>;

class StatusLine : public KitItem {
	Q_OBJECT
public:
	enum { Type = view_types::STATUS_LINE };
	static constexpr int FONT_SIZE = 17;
	static inline const QColor INK{0xe8, 0xe8, 0xf2};

	explicit StatusLine(QGraphicsItem* parent = nullptr);
	int type() const override { return Type; }

	// The line for a view; actor is the seat to act, seat the local one.
	static std::string status_text(const Json& view, int seat, int actor, const TextAbout& about);
	// TextAbout over a list of names, for tables without their own.
	static TextAbout about_names(std::vector<std::string> names, int own_seat);

	void refresh(const Json& view, int seat, int actor, const TextAbout& about);
	void set_text(const QString& text);
	QString text() const;
	Label* label() const { return _label; }
	// Height the line needs: its text's height, at least the status row's least height.
	double needed_height() const;

protected:
	void on_resized() override;

private:
	Label* _label = nullptr;
};

}  // namespace kadi

#pragma once
// Round end at the table: when a round (or the match with it) is over, the results sheet opens over
// the table with the title, the match line, every seat's points and totals and this round's
// knock-outs; the round (and the match) is booked in the local records and reported to the online
// backend; and the sheet offers play again, home and the play log. Under "--auto" or "--play-again"
// a local table deals the next round by itself after a hold.
//
// The table screen owns one RoundEnd and keeps the shared state it reads (the view, the state, the
// players, the round points, the knock-outs and the match loser taken from the events). The sheet
// lives from the round's end to the next round's start or the table's end.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include "platform/json.h"

namespace kadi {

class RoundResults;
class TableScreen;

class RoundEnd : public QObject {
	Q_OBJECT

public:
	// How long a host's results stay before it deals the next round by itself (unless "--auto" or
	// "--play-again" set the hold): long enough to read the sheet, short enough that its clients are
	// not kept waiting by a host who walked away.
	static constexpr double HOST_DEAL_HOLD = 20.0;
	// Most backs drawn for a hand a client knows only by its count.
	static constexpr int MAX_RESULTS_BACKS = 64;

	explicit RoundEnd(TableScreen& table);
	~RoundEnd() override;
	RoundEnd(const RoundEnd&) = delete;
	RoundEnd& operator=(const RoundEnd&) = delete;

	// Opens the results once the round is over and its points are in; nothing while a sheet is
	// open, before any view, or while the round goes on.
	void _maybe_show_results();
	// Title and subtitle, the booking, the sheet, and the automatic restart where asked for.
	void _show_results();
	// Records and reports of the round (and of the match when over); nothing under "--no-record".
	void _book_result(const std::vector<std::string>& names, bool knockout, bool over);
	// One report entry per name, in seat order: {"name", "bot", "user", "local"}. "bot" is the fixed
	// persona's username when crediting bots (else ""), "local" is true for local_seat only.
	static Json report_entries_for(const std::vector<std::string>& names, int local_seat, bool credit_bots);
	// The seat with the lowest total in the view's scores, the earliest on a tie; -1 with none.
	int _lowest_total() const;
	// How close the knockout line is.
	std::string _line_subtitle() const;
	// Still in the match: beyond the view's "eliminated" list, or not marked in it.
	bool _seat_alive(int seat) const;
	// The play-again button's text.
	std::string _again_label(bool knockout, bool over) const;
	// The sheet's play again.
	void _on_results_again();
	// Frees the history panel and the sheet; clears the round points, match loser and knock-outs.
	void _close_results();
	// After the hold, the next round, if the same sheet is still open on a round that is over.
	QCoro::Task<> _auto_restart();

	// The open sheet, or none.
	RoundResults* results() const;

	// Where the seeds of the rounds after the first come from: by default a fresh random one each
	// time. Tests that replay a whole match install their own; an empty source restores the default.
	using SeedSource = std::function<std::int64_t()>;
	static void set_seed_source(SeedSource source);

signals:
	// The sheet has opened (after the booking).
	void results_shown();
	// The sheet's home and log buttons; the table leaves or opens the play log.
	void home_requested();
	void log_requested();

private:
	TableScreen& _table;
	QPointer<RoundResults> _results;
};

}  // namespace kadi

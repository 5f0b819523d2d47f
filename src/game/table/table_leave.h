#pragma once
// Leaving the table for the home screen: the leave sheet that asks first when leaving would lose a
// game, and the back request of a handheld, which closes the topmost layer before the table starts
// leaving. The table screen owns one and keeps the operations' names, forwarding to it.
#include <string_view>

#include <QObject>
#include <QPointer>

namespace kadi {

class ConfirmSheet;
class TableScreen;

class TableLeave : public QObject {
	Q_OBJECT

public:
	// The object name of the leave sheet (tests and previews find it by it).
	static constexpr std::string_view SHEET_NAME = "LeaveSheet";

	explicit TableLeave(TableScreen& table);

	// At once when the host has ended the table or nothing would be lost, else after the question.
	void go_home();
	// Opens the leave sheet unless one is open; dismiss closes it and forgets it.
	void ask();
	void dismiss();
	// The settings screen keeps its own back; then the leave sheet, a chooser, the play log; only
	// a bare table starts leaving.
	void back_request();
	ConfirmSheet* sheet() const;

private:
	// A view exists and the match is not over (even between rounds).
	bool _leaving_loses_a_game() const;

	TableScreen& _table;
	QPointer<ConfirmSheet> _sheet;
};

}  // namespace kadi

/*
 * Builds a modal sheet at the window's bottom edge: a scrim over the whole window, and above it a
 * panel with title, body and one or two answers. The constructor lays everything out once for the
 * given window size, adding up heights from the top down. An answer only emits confirmed or
 * cancelled; the sheet stays up until close() is called, which plays the exit motion and then
 * deletes it.
 */
#include "game/ui/confirm_sheet.h"

#include <QGraphicsSceneMouseEvent>
#include <QPointer>

#include "game/ui/colors.h"
#include "game/ui/tabletop_motion.h"

namespace kadi {

namespace {

constexpr double MARGIN_SIDE = 28.0;
constexpr double MARGIN_TOP = 26.0;
constexpr double MARGIN_BOTTOM = 34.0;
constexpr int TITLE_SIZE = 23;
constexpr int BODY_SIZE = 15;
constexpr int CONFIRM_SIZE = 19;
constexpr int STAY_SIZE = 21;
constexpr double CONFIRM_OUTLINE = 2.0;
const QColor SCRIM_COLOR = colors::rgba(0.02, 0.02, 0.04, 0.72);

// The scrim takes every press; a left press answers the safe way.
class Scrim : public ColorRect {
public:
	Scrim(ConfirmSheet* sheet, QGraphicsItem* parent) : ColorRect(SCRIM_COLOR, parent), _sheet(sheet) {
		set_pointer_mode(PointerMode::STOP);
	}

protected:
	void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
		event->accept();
		if (event->button() == Qt::LeftButton && _sheet != nullptr) {
			emit _sheet->cancelled();
		}
	}

private:
	// Not owned: the scrim is a child item of this sheet.
	ConfirmSheet* _sheet;
};

}  // namespace

ConfirmSheet::ConfirmSheet(const QString& title, const QString& body, const QString& confirm_label,
                           const QString& stay_label, QGraphicsItem* parent, QSizeF window)
    : KitItem(parent) {
	set_pointer_mode(PointerMode::STOP);
	set_size(window);
	setZValue(OVERLAY_Z);

	_scrim = new Scrim(this, this);
	_scrim->set_size(window);

	StyleBox panel_box;
	panel_box.fill = colors::SHEET_PANEL;
	panel_box.border_color = colors::SHEET_BORDER;
	panel_box.border = QMarginsF(0, 1, 0, 0);
	// Only the top corners are rounded, since the panel's lower edge lies on the window's.
	panel_box.radius_tl = panel_box.radius_tr = PANEL_RADIUS;
	_panel = new Panel(panel_box, this);
	// A press beside the buttons must end here; if it fell through to the scrim, it would count as
	// cancelled.
	_panel->set_pointer_mode(PointerMode::STOP);

	const qreal inner_w = window.width() - 2 * MARGIN_SIDE;
	_title = new Label(title, TITLE_SIZE, colors::GOLD, _panel);
	_title->set_alignment(Qt::AlignCenter);
	_title->set_size(QSizeF(inner_w, _title->content_size().height()));
	_body = new Label(body, BODY_SIZE, colors::PALE, _panel);
	_body->set_alignment(Qt::AlignHCenter | Qt::AlignTop);
	_body->set_word_wrap(true);
	// The height is measured at the wrapped width, so a longer body makes the panel taller.
	_body->set_size(_body->content_size(inner_w));

	qreal y = MARGIN_TOP;
	_title->setPos(MARGIN_SIDE, y);
	y += _title->size().height() + COLUMN_GAP;
	_body->setPos(MARGIN_SIDE, y);
	y += _body->size().height() + COLUMN_GAP;

	StyleBox button_box;
	button_box.set_radius(BUTTON_RADIUS);
	const int answers = confirm_label.isEmpty() ? 1 : 2;
	// The gap counts only between two answers: in a window 400 wide, inner_w is 344, and a lone
	// stay button gets all of it.
	const qreal button_w = (inner_w - ROW_GAP * (answers - 1)) / answers;
	qreal x = MARGIN_SIDE;
	if (!confirm_label.isEmpty()) {
		_confirm = new PushButton(confirm_label, _panel);
		StyleBox outline = button_box;
		outline.border_color = colors::RED;
		outline.set_border(CONFIRM_OUTLINE);
		_confirm->set_all_looks(outline);
		_confirm->set_all_text_colors(colors::RED);
		_confirm->set_font_size(CONFIRM_SIZE);
		_confirm->set_minimum_size(QSizeF(button_w, BUTTON_HEIGHT));
		_confirm->setPos(x, y);
		connect(_confirm, &PushButton::clicked, this, &ConfirmSheet::confirmed);
		x += button_w + ROW_GAP;
	}
	_stay = new PushButton(stay_label, _panel);
	StyleBox primary = button_box;
	primary.fill = colors::GOLD;
	_stay->set_all_looks(primary);
	_stay->set_all_text_colors(colors::INK);
	_stay->set_font_size(STAY_SIZE);
	_stay->set_minimum_size(QSizeF(button_w, BUTTON_HEIGHT));
	_stay->setPos(x, y);
	connect(_stay, &PushButton::clicked, this, &ConfirmSheet::cancelled);
	y += BUTTON_HEIGHT + MARGIN_BOTTOM;

	// The panel can be placed only now, because y has become its full height.
	_panel->set_size(QSizeF(window.width(), y));
	_panel->setPos(0, window.height() - y);

	connect(this, &KitItem::scene_entered, this, [this] { TabletopMotion::sheet_in(this); });
}

void ConfirmSheet::close() {
	// The sheet may be destroyed before the exit motion ends, so the callback holds a guarded
	// pointer that then reads as null.
	QPointer<ConfirmSheet> self(this);
	TabletopMotion::sheet_out(this, [self] {
		if (!self.isNull()) {
			self->deleteLater();
		}
	});
}

}  // namespace kadi

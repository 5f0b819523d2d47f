/*
 * Pages and slides a ScrollArea from a row of two arrows and a label. Arrow clicks and the wheel
 * go through step, which animates the scroll value, while label drags write that value directly.
 * Changes of the value or range come back through the scroll area's signals to refresh, which sets
 * visibility and the arrows' disabled state. The scroll area is held by a QPointer, so each use is
 * preceded by a null check.
 */
#include "game/widgets/hand_browser.h"

#include <algorithm>

#include <QGraphicsScene>
#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>

#include "game/ui/colors.h"
#include "game/ui/motion.h"
#include "game/ui/scroll_area.h"
#include "game/ui/tabletop_motion.h"
#include "game/ui/ui_keys.h"
#include "locale/strings.h"

namespace kadi {

namespace {

constexpr int ARROW_FONT = 29;
constexpr int LABEL_FONT = 15;
constexpr double ARROW_RADIUS = 20;

QString text_of(std::string_view key, const TextArgs& args = {}) { return QString::fromStdString(Strings::text(key, args)); }

PushButton* make_arrow(const QString& glyph, std::string_view tooltip, QGraphicsItem* parent) {
	auto* arrow = new PushButton(glyph, parent);
	arrow->set_minimum_size(QSizeF(HandBrowser::ARROW_WIDTH, HandBrowser::ARROW_HEIGHT));
	arrow->set_font_size(ARROW_FONT);
	arrow->setToolTip(text_of(tooltip));
	StyleBox normal;
	normal.fill = HandBrowser::ARROW_FILL;
	normal.set_radius(ARROW_RADIUS);
	StyleBox hover = normal;
	hover.fill = colors::lightened(normal.fill, 0.1);
	StyleBox pressed = normal;
	pressed.fill = colors::darkened(normal.fill, 0.15);
	StyleBox disabled = normal;
	disabled.fill = colors::with_alpha(normal.fill, 0.45);
	arrow->set_look(PushButton::Look::NORMAL, normal);
	arrow->set_look(PushButton::Look::HOVER, hover);
	arrow->set_look(PushButton::Look::PRESSED, pressed);
	arrow->set_look(PushButton::Look::DISABLED, disabled);
	TabletopMotion::pressable(arrow);
	return arrow;
}

}  // namespace

// The count label: a press starts sliding the hand, the release ends it.
class BrowseLabel : public Label {
public:
	BrowseLabel(HandBrowser* browser, QGraphicsItem* parent)
	    : Label(QString(), LABEL_FONT, HandBrowser::LABEL_COLOR, parent), _browser(browser) {
		set_pointer_mode(PointerMode::STOP);
		set_alignment(Qt::AlignCenter);
		setCursor(Qt::OpenHandCursor);
	}

protected:
	void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
		if (event->button() != Qt::LeftButton) {
			event->ignore();
			return;
		}
		// Accepting makes the label the mouse grabber, so the moves and the release of this drag
		// come here too.
		event->accept();
		_browser->_label_pressed();
	}
	void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override {
		if (event->button() == Qt::LeftButton) {
			event->accept();
			_browser->_label_released();
		}
	}
	void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override {
		const qreal dx = event->scenePos().x() - event->lastScenePos().x();
		if (_browser->_label_moved(dx, (event->buttons() & Qt::LeftButton) != 0)) {
			event->accept();
		} else {
			event->ignore();
		}
	}

private:
	HandBrowser* _browser;
};

HandBrowser::HandBrowser(ScrollArea* target, QGraphicsItem* parent) : KitItem(parent), _scroll(target) {
	setObjectName(QString::fromUtf8(ui_keys::HAND_BROWSER.data()));
	set_pointer_mode(PointerMode::IGNORE);
	_left = make_arrow(QStringLiteral("\u2039"), ui_keys::BROWSE_LEFT, this);
	_label = new BrowseLabel(this, this);
	_label->set_minimum_size(QSizeF(LABEL_WIDTH, ARROW_HEIGHT));
	_right = make_arrow(QStringLiteral("\u203a"), ui_keys::BROWSE_RIGHT, this);
	connect(_left, &PushButton::clicked, this, [this] {
		TabletopMotion::tick();
		step(-1);
	});
	connect(_right, &PushButton::clicked, this, [this] {
		TabletopMotion::tick();
		step(1);
	});
	if (!_scroll.isNull()) {
		connect(_scroll.data(), &ScrollArea::h_range_changed, this, &HandBrowser::refresh);
		connect(_scroll.data(), &ScrollArea::h_value_changed, this, &HandBrowser::refresh);
	}
	// Sized only once all three children exist, because _lay_out reads each of them; on_resized
	// tests _left for the same reason. The width is 2 * 44 + 230 + 2 * 10 = 338.
	set_size(QSizeF(2 * ARROW_WIDTH + LABEL_WIDTH + 2 * GAP, ARROW_HEIGHT));
	_lay_out();
	refresh();
}

void HandBrowser::on_resized() {
	if (_left != nullptr) {
		_lay_out();
	}
}

void HandBrowser::_lay_out() {
	const qreal row = _left->size().width() + GAP + _label->size().width() + GAP + _right->size().width();
	qreal x = (size().width() - row) / 2;
	auto place = [&](KitItem* item) {
		item->setPos(x, (size().height() - item->size().height()) / 2);
		x += item->size().width() + GAP;
	};
	place(_left);
	place(_label);
	place(_right);
}

QVariant HandBrowser::itemChange(GraphicsItemChange change, const QVariant& value) {
	if (change == ItemSceneHasChanged) {
		// A filter belongs to one scene, so the flag is cleared to have it installed again in the
		// new one.
		_watching = false;
		_watch_scroll();
	}
	return KitItem::itemChange(change, value);
}

void HandBrowser::_watch_scroll() {
	// The wheel over the hand is looked at here first; both must stand in the same scene.
	if (_watching || _scroll.isNull() || scene() == nullptr || _scroll->scene() != scene()) {
		return;
	}
	_scroll->installSceneEventFilter(this);
	// Set before refresh, which calls back into this method; the flag ends that recursion.
	_watching = true;
	refresh();
}

void HandBrowser::refresh() {
	// Tried on each refresh, since the scroll area may join the scene later than this row.
	_watch_scroll();
	if (_scroll.isNull()) {
		setVisible(false);
		return;
	}
	const qreal value = _scroll->h_value();
	const qreal page = _scroll->h_page();
	const qreal maximum = _scroll->h_maximum();
	// The maximum is the full content width, not the last scroll position. With a page of 800 and
	// a maximum of 1000 the value runs from 0 to 200, so left is disabled up to 1 and right from
	// 199. The slack of 1 absorbs fractions.
	setVisible(count > 0 && maximum > page + 1);
	_label->set_text(text_of(ui_keys::BROWSE_HAND, {count}));
	_left->set_disabled(value <= 1);
	_right->set_disabled(value >= maximum - page - 1);
}

void HandBrowser::step(int direction) {
	if (_scroll.isNull()) {
		return;
	}
	// Counted from the current value, even in the middle of a slide. With a page of 800, a maximum
	// of 2000 and a value of 100, a step right goes to 100 + 576 = 676, and no step passes 1200.
	// The inner max keeps the upper bound from falling below zero when the content is narrower
	// than the page.
	const qreal target = std::clamp(_scroll->h_value() + direction * PAGE_SHARE * _scroll->h_page(), 0.0,
	                                std::max(0.0, _scroll->h_maximum() - _scroll->h_page()));
	motion::stop(_scroll_anim);
	if (!motion::is_on()) {
		_scroll->set_h_value(target);
		return;
	}
	// The paging time stays the same at every animation speed.
	motion::run(_scroll_anim, motion::tween_fixed(_scroll.data(), "h_value", target, STEP_SECONDS, QEasingCurve::OutCubic));
}

void HandBrowser::_label_pressed() { _dragging = true; }

void HandBrowser::_label_released() { _dragging = false; }

bool HandBrowser::_label_moved(qreal dx, bool left_held) {
	if (!_dragging) {
		return false;
	}
	// A move without the button held means the release never arrived, so the drag ends here.
	if (!left_held) {
		_dragging = false;
		return false;
	}
	// A running page animation would keep writing the value against the finger.
	motion::stop(_scroll_anim);
	if (!_scroll.isNull()) {
		// Subtracted so the cards follow the pointer: a move of 12 to the right takes the value
		// from 300 to 288.
		_scroll->set_h_value(_scroll->h_value() - static_cast<int>(dx));
	}
	return true;
}

bool HandBrowser::sceneEventFilter(QGraphicsItem* watched, QEvent* event) {
	// A hidden row means the hand fits, so the wheel is left to the scroll area.
	if (watched != _scroll.data() || event->type() != QEvent::GraphicsSceneWheel || !isVisible()) {
		return false;
	}
	auto* wheel = static_cast<QGraphicsSceneWheelEvent*>(event);
	if (wheel->delta() == 0) {
		return false;
	}
	// Up or left pages back, down or right forward.
	step(wheel->delta() > 0 ? -1 : 1);
	wheel->accept();
	// Returning true keeps the scroll area from handling the same wheel event as well.
	return true;
}

}  // namespace kadi

/*
 * Fits the table to its window and repaints it after a resize. The viewport's resize events reach
 * _apply_layout through the event filter; that pass sets the design size, places the edge fades
 * and queues the work that must wait until the current frame is done. A changed pixel size also
 * starts one timer, whose refresh drops the cached cards and emits settled. Nothing happens before
 * the table's set-up has finished. The desktop decision and the display name are shared by the
 * whole process, while the watched viewport, the timer and the fades belong to one layout.
 */
#include "game/table/table_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include <QEvent>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

#include "game/input/table_input.h"
#include "game/table/kadi_shout.h"
#include "game/table/table_keys.h"
#include "game/table/table_screen.h"
#include "game/table/table_window.h"
#include "game/ui/kit_item.h"
#include "game/views/hand_fan.h"
#include "game/views/table_views.h"
#include "locale/text_format.h"
#include "platform/paths.h"

namespace kadi {

namespace {

// -1 not yet decided, 0 handheld, 1 desktop; kept for the run.
int g_desktop = -1;
std::string g_display_override;

constexpr std::string_view LEFT_EDGE = "left";

// The fade's ink: the table's own dark blue, opaque at the edge and clear inward.
const QColor FADE_INK = QColor::fromRgbF(0.09f, 0.1f, 0.16f, 0.95f);

// A strip at one side of the hand zone that fades the cards running under it.
class EdgeFade : public KitItem {
public:
	// The strip takes no presses or hovers, so the cards beneath it stay usable. It starts hidden
	// because only _sync_edge_fades knows whether the hand overflows.
	EdgeFade(QGraphicsItem* parent, bool left) : KitItem(parent), _left(left) {
		set_pointer_mode(PointerMode::IGNORE);
		setAcceptedMouseButtons(Qt::NoButton);
		setAcceptHoverEvents(false);
		setVisible(false);
		// Above the fan and its cards.
		setZValue(1000.0);
	}
	bool left() const { return _left; }
	void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
		const QRectF area = rect();
		// The ramp runs from the outer edge inward, so the right strip swaps its start and end
		// points.
		QLinearGradient ramp(_left ? area.topLeft() : area.topRight(), _left ? area.topRight() : area.topLeft());
		QColor clear = FADE_INK;
		clear.setAlphaF(0.0f);
		ramp.setColorAt(0.0, FADE_INK);
		ramp.setColorAt(1.0, clear);
		painter->fillRect(area, ramp);
	}

private:
	bool _left;
};

std::string platform_display() {
	const QString name = QGuiApplication::platformName();
	if (name == QLatin1String("android")) {
		return "Android";
	}
	if (name == QLatin1String("ios")) {
		return "iOS";
	}
	if (name == QLatin1String("wasm")) {
		return "web";
	}
	// Qt's own screenless platforms ("offscreen", "minimal") draw a desktop window's pictures:
	// they keep their names and count as desktops unless "--as-phone" is given.
	if (name.isEmpty()) {
		return "headless";
	}
	return name.toStdString();
}

}  // namespace

TableLayout::TableLayout(TableScreen& table) : QObject(&table), _table(table) {}

// The timer and the event filter both point back at this object, so they are withdrawn before it
// goes.
TableLayout::~TableLayout() {
	if (_settle_timer != NO_TIMER) {
		cancel_timer(_settle_timer);
		_settle_timer = NO_TIMER;
	}
	if (_watched) {
		_watched->removeEventFilter(this);
	}
}

QSize TableLayout::design_size_for(const QSize& window) {
	const int shorter = std::min(window.width(), window.height());
	if (shorter <= 0) {
		return {};
	}
	// A 1920x1080 window has the factor 1080 / 720 = 1.5 and lays out as 1280x720. For 400x800 the
	// factor 0.56 is raised to 0.65, which gives 615x1230 after the fractions are cut.
	const double factor = std::clamp(shorter / SCALE_BASIS, SCALE_MIN, SCALE_MAX);
	return QSize(static_cast<int>(window.width() / factor), static_cast<int>(window.height() / factor));
}

QGraphicsView* TableLayout::window() const {
	QGraphicsScene* scene = _table.scene();
	if (scene == nullptr) {
		return nullptr;
	}
	const QList<QGraphicsView*> views = scene->views();
	return views.isEmpty() ? nullptr : views.first();
}

void TableLayout::_watch_window() {
	QGraphicsView* view = window();
	QObject* target = view != nullptr ? view->viewport() : nullptr;
	// This runs in every layout pass, so an unchanged viewport must leave the filter and the
	// connection alone.
	if (target == _watched.data()) {
		return;
	}
	if (_watched) {
		_watched->removeEventFilter(this);
	}
	_watched = target;
	if (target != nullptr) {
		target->installEventFilter(this);
	}
	// A null view casts to null and is skipped. The unique connection keeps one key press from
	// being handled twice when the same window gets a new viewport.
	if (auto* game_window = qobject_cast<TableWindow*>(view)) {
		connect(game_window, &TableWindow::key_unhandled, this, &TableLayout::_on_unhandled_key, Qt::UniqueConnection);
	}
}

bool TableLayout::eventFilter(QObject* watched, QEvent* event) {
	if (watched == _watched.data() && event->type() == QEvent::Resize) {
		_apply_layout();
	}
	// The base class returns false, so the viewport still receives its own resize event.
	return QObject::eventFilter(watched, event);
}

bool TableLayout::_rescale_content() {
	QGraphicsView* view = window();
	if (view == nullptr || view->viewport() == nullptr) {
		return false;
	}
	const QSize next = design_size_for(view->viewport()->size());
	if (next.isEmpty()) {
		return false;
	}
	const QSizeF current = _table.boundingRect().size();
	// The distance combines both axes: a change of 1 unit each way is 1.41 and is ignored, and so
	// is exactly 2 units; 3 units along one axis is applied.
	const double distance = std::hypot(next.width() - current.width(), next.height() - current.height());
	if (distance <= JITTER_UNITS) {
		return false;
	}
	_table.set_design_size(QSizeF(next));
	return true;
}

void TableLayout::_apply_layout() {
	if (!_table._set_up_finished()) {
		return;
	}
	_watch_window();
	_rescale_content();
	QGraphicsView* view = window();
	const QSize now = view != nullptr && view->viewport() != nullptr ? view->viewport()->size() : QSize();
	// The first pass has no valid earlier size and so never counts as a change. Set-up therefore
	// lays out without starting a settle refresh.
	const bool changed = _last_window_size.isValid() && !_last_window_size.isEmpty() && now != _last_window_size;
	_last_window_size = now;
	// Later changes in a burst do not restart the timer. The refresh comes SETTLE_MS after the
	// first one and works with whatever size the window has by then.
	if (changed && !_layout_refresh_queued) {
		_layout_refresh_queued = true;
		QPointer<TableLayout> self(this);
		_settle_timer = call_later(SETTLE_MS, [self] {
			if (self) {
				self->_settle_timer = NO_TIMER;
				self->_refresh_after_resize();
			}
		});
	}
	_sync_edge_fades();
	// The shout face fits its width to the new toolbar once this frame's work is done.
	if (_table._shout != nullptr && _table._shout->shout_mode()) {
		QPointer<TableLayout> self(this);
		QMetaObject::invokeMethod(
			this,
			[self] {
				if (self && self->_table._shout != nullptr && self->_table._shout->shout_mode()) {
					self->_table._shout->_fit_shout_width();
				}
			},
			Qt::QueuedConnection);
	}
	// The chooser follows the table's new size once this frame's work is done.
	if (_table._input != nullptr && _table._input->is_chooser_shown()) {
		QPointer<TableLayout> self(this);
		QMetaObject::invokeMethod(
			this,
			[self] {
				if (self && self->_table._input != nullptr && self->_table._input->is_chooser_shown()) {
					self->_table._input->_fit_scrim();
					self->_table._input->_position_chooser();
				}
			},
			Qt::QueuedConnection);
	}
}

void TableLayout::_refresh_after_resize() {
	if (_table.scene() == nullptr) {
		return;
	}
	// Cleared before the refresh, so that a resize arriving while it runs can queue another.
	_layout_refresh_queued = false;
	if (_table._views != nullptr) {
		// Cards cached at the old scale must go before _refresh, or it could reuse them.
		_table._views->hand()->clear_cache();
		_table._views->piles()->clear_cache();
		_table._refresh();
	}
	emit settled();
}

bool TableLayout::_is_desktop() {
	// The forced answer is tested ahead of the cached one and is not stored, so it works even
	// after a decision has been made.
	if (TableScreen::_force_handheld) {
		return false;
	}
	if (g_desktop < 0) {
		const std::string name = display_name();
		const bool handheld = std::find(HANDHELD_DISPLAYS.begin(), HANDHELD_DISPLAYS.end(), name) != HANDHELD_DISPLAYS.end();
		g_desktop = handheld ? 0 : 1;
	}
	return g_desktop == 1;
}

double TableLayout::_hand_max_width() { return _is_desktop() ? HAND_MAX_WIDTH_DESKTOP : HAND_MAX_WIDTH; }

void TableLayout::set_display_name(std::string name) {
	g_display_override = std::move(name);
	g_desktop = -1;
}

std::string TableLayout::display_name() { return g_display_override.empty() ? platform_display() : g_display_override; }

void TableLayout::_add_edge_fade(QGraphicsItem* parent, std::string_view edge) {
	if (parent == nullptr) {
		return;
	}
	// Any name other than "left" means the right side. Slot 0 holds the left fade and slot 1 the
	// right.
	const bool left = edge == LEFT_EDGE;
	auto* fade = new EdgeFade(parent, left);
	_edge_fades[left ? 0 : 1] = fade;
}

void TableLayout::_sync_edge_fades() {
	if (_table._views == nullptr) {
		return;
	}
	HandFan* wrapper = _table._views->hand();
	KitItem* row = wrapper != nullptr ? wrapper->hand_row() : nullptr;
	if (wrapper == nullptr || row == nullptr || wrapper->size().width() <= 0) {
		return;
	}
	const double width = wrapper->size().width();
	// The extra unit keeps rounding from showing the fades on a hand that just fits.
	const bool scrolls = row->minimum_size().width() > width + 1.0;
	for (const QPointer<KitItem>& fade : _edge_fades) {
		if (!fade) {
			continue;
		}
		// The cast holds because _add_edge_fade is what fills these slots, and it stores nothing
		// but EdgeFade items.
		const bool left = static_cast<EdgeFade*>(fade.data())->left();
		// In a hand zone 600 units wide the right strip starts at 600 - 48 = 552. Position, size
		// and visibility are written only when they differ, which spares needless repaints.
		const QPointF at(left ? 0.0 : width - FADE_SIZE, 0.0);
		const QSizeF size(FADE_SIZE, wrapper->size().height());
		if (fade->pos() != at) {
			fade->setPos(at);
		}
		if (fade->size() != size) {
			fade->set_size(size);
		}
		if (fade->isVisible() != scrolls) {
			fade->setVisible(scrolls);
		}
	}
}

bool TableLayout::fades_shown() const {
	return std::any_of(_edge_fades.begin(), _edge_fades.end(),
	                   [](const QPointer<KitItem>& fade) { return fade && fade->isVisible(); });
}

bool TableLayout::_save_screenshot(const std::string& path) {
	QImage image;
	QGraphicsView* view = window();
	if (view != nullptr && view->viewport() != nullptr && view->isVisible()) {
		// Drawing the viewport now gives the frame as the next paint would show it.
		image = view->viewport()->grab().toImage();
	} else if (_table.scene() != nullptr) {
		const QRectF area = _table.sceneBoundingRect();
		// At least one pixel each way, since an image of zero size would be null and could not be
		// saved. The black fill shows wherever the scene draws nothing.
		image = QImage(area.size().toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
		image.fill(Qt::black);
		QPainter painter(&image);
		painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
		_table.scene()->render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())), area);
	}
	const bool saved = !image.isNull() && image.save(QString::fromStdString(path), "PNG");
	if (saved) {
		std::cout << format_text(SCREENSHOT_SAVED, {path}) << std::endl;
	} else {
		std::cerr << format_text(SCREENSHOT_FAILED, {path}) << std::endl;
	}
	return saved;
}

void TableLayout::_on_unhandled_key(int key) {
	if (key == Qt::Key_F12) {
		save_user_screenshot();
	}
}

void TableLayout::save_user_screenshot() { _save_screenshot((user_dir() / SCREENSHOT_FILE).string()); }

}  // namespace kadi

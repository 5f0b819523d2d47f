/*
 * Draws one seat as a centred column whose lowest part, the slot, is rebuilt from stored state.
 * show_player, set_count and set_eliminated store what they are given, and _build_slot then makes
 * a new avatar and fan, or hands over to _build_out_look for a knocked-out seat. The count badge
 * and the ate-from pill outlive these rebuilds. set_count does nothing before the first
 * show_player. For a knocked-out seat, set_eliminated has to follow show_player, which colours the
 * name and sets the Kadi pill without looking at _out. The remembered initials are shared by all
 * views.
 */
#include "game/widgets/opponent_view.h"

#include <algorithm>
#include <cmath>

#include <QSequentialAnimationGroup>
#include <QParallelAnimationGroup>

#include "game/ui/colors.h"
#include "game/ui/motion.h"
#include "game/ui/ui_keys.h"
#include "game/widgets/card_view.h"
#include "locale/strings.h"

namespace kadi {

namespace {

constexpr double BAR_WIDTH = 30;
constexpr double BAR_HEIGHT = 3;
constexpr int NAME_FONT = 12;
constexpr int PILL_FONT = 12;
constexpr int GRUDGE_FONT = 11;
constexpr int LINE_FONT = 11;
constexpr double LINE_HEIGHT = 14;
// Room kept under the knocked-out disc for the score: the 2 px gap above the line plus
// LINE_HEIGHT.
constexpr double SCORE_ROOM = 16;
constexpr double STAMP_TILT = -14.0 * 3.14159265358979323846 / 180.0;
const QColor OUT_MIX{0x3a, 0x3c, 0x4a};
const QColor OUT_BORDER{0x5c, 0x5f, 0x73};
const QColor OUT_INITIAL{0x9a, 0x9c, 0xad};
const QColor OUT_LINE{0xc7, 0x7b, 0x7b};
const QColor STAMP_BORDER{0xfd, 0xfd, 0xf5};
const QColor PILL_FILL{0x1b, 0x1b, 0x2b};
const QColor GLOW = colors::rgba(0.96, 0.77, 0.09, 0.65);

QString text_of(std::string_view key, const TextArgs& args = {}) { return QString::fromStdString(Strings::text(key, args)); }

QString first_upper(const QString& name) { return name.isEmpty() ? QString() : name.left(1).toUpper(); }

// A panel sized around a label, the label centred.
Label* fill_pill(Panel* pill, const QString& text, int font, const QColor& color) {
	auto* label = new Label(text, font, color, pill);
	label->set_alignment(Qt::AlignCenter);
	// The label is measured before the pill is sized, so the text and font must be final here. The
	// margins come from the pill's own style, which must therefore be set beforehand.
	const QSizeF content = label->content_size();
	const QMarginsF m = pill->style().content_margin;
	pill->set_size(QSizeF(content.width() + m.left() + m.right(), content.height() + m.top() + m.bottom()));
	label->set_size(content);
	label->setPos(m.left(), m.top());
	return label;
}

}  // namespace

// One map for the whole process, created on first use, so a view can name a seat that another view
// draws.
std::map<int, QString>& OpponentView::_initials() {
	static std::map<int, QString> initials;
	return initials;
}

void OpponentView::remember_initial(int seat, const QString& player_name) { _initials()[seat] = first_upper(player_name); }

// A seat that was never remembered gives a question mark, while one remembered with an empty name
// gives an empty text.
QString OpponentView::initial_for(int seat) {
	const auto it = _initials().find(seat);
	return it == _initials().end() ? QStringLiteral("?") : it->second;
}

QColor OpponentView::color_for_seat(int seat) {
	const int n = static_cast<int>(AVATAR_COLORS.size());
	// The second modulo keeps the index in range for negative seats: with four colours, seat -1
	// gives (-1 + 4) % 4 = 3. Seats from 4 up wrap round to the first colours.
	return AVATAR_COLORS[static_cast<std::size_t>(((seat % n) + n) % n)];
}

QSizeF OpponentView::back_size_for(qreal width) { return QSizeF(0.36 * width, 0.36 * width * 1.45); }

// Every size is a share of the seat width. At 108 the back is 38.88 by 56.38, the avatar 50.74,
// fan_top 27.91 and the slot 84.28 high.
OpponentView::Metrics OpponentView::metrics_for(qreal width) {
	Metrics m;
	m.back = back_size_for(width);
	m.sliver = 0.45 * m.back.width();
	m.avatar = 0.9 * m.back.height();
	m.fan_top = 0.55 * m.avatar;
	m.slot_height = m.fan_top + m.back.height();
	// The first card takes a whole back width and each further one a sliver. At 108 that is
	// floor(69.12 / 17.5) + 1 = 4. Width cancels out of the ratio, so any positive width gives
	// about 3.95 before rounding; changing the back or sliver share is what alters the fit.
	m.fits = std::min(FAN_MAX, std::max(1, static_cast<int>(std::floor((width - m.back.width()) / m.sliver)) + 1));
	m.badge = 0.52 * m.back.width();
	return m;
}

OpponentView::OpponentView(QGraphicsItem* parent) : KitItem(parent) {
	// Presses fall through to the fan's cards; the column only notices the pointer.
	set_pointer_mode(PointerMode::IGNORE);
	setAcceptHoverEvents(true);
	set_minimum_size(QSizeF(WIDTH, 0));

	_name = new Label(QString(), NAME_FONT, PALE, this);
	_name->set_alignment(Qt::AlignCenter);
	_name->set_elide(true);
	_bar = new ColorRect(Qt::transparent, this);
	_bar->set_size(QSizeF(BAR_WIDTH, BAR_HEIGHT));

	StyleBox pill;
	pill.fill = PILL_FILL;
	pill.set_border(2);
	pill.border_color = GOLD;
	pill.set_radius(9);
	pill.content_margin = QMarginsF(8, 2, 8, 2);
	_kadi_pill = new Panel(pill, this);
	_kadi_text = fill_pill(_kadi_pill, text_of(ui_keys::KADI_CALLED), PILL_FONT, GOLD);
	_kadi_pill->hide();

	_slot = new KitItem(this);
	StyleBox badge;
	badge.fill = PALE;
	badge.set_radius(15);
	badge.content_margin = QMarginsF(6, 2, 6, 2);
	// The badge is a child of the slot, so _build_slot has to spare it when it clears the slot's
	// children.
	_badge = new Panel(badge, _slot);
	_badge_text = new Label(QString(), 12, INK, _badge);
	_badge_text->set_alignment(Qt::AlignCenter);
	_badge->hide();
	// Reads the sizes of the name, Kadi pill and slot, so it can run only once all of them exist.
	_lay_out_column();
}

// Stacks the parts from the top and sets the column's size to match. It must run again whenever
// the name, the pill's visibility or the slot's size changes.
void OpponentView::_lay_out_column() {
	// The column is never narrower than WIDTH, though the slot keeps the width given: at 90 the
	// slot sits 9 px in from the left of a 108 px column.
	const qreal w = std::max<qreal>(_width, WIDTH);
	qreal y = 0;
	_name->set_size(QSizeF(w, std::ceil(_name->content_size().height())));
	_name->setPos(0, y);
	y += _name->size().height() + COLUMN_GAP;
	_bar->setPos((w - BAR_WIDTH) / 2, y);
	// The bar's height is counted even while it is transparent, so a change of turn doesn't move
	// the slot. The Kadi pill takes room only while it is visible.
	y += BAR_HEIGHT + COLUMN_GAP;
	if (_kadi_pill->isVisible()) {
		_kadi_pill->setPos((w - _kadi_pill->size().width()) / 2, y);
		y += _kadi_pill->size().height() + COLUMN_GAP;
	}
	_slot->setPos((w - _slot->size().width()) / 2, y);
	y += _slot->size().height();
	set_size(QSizeF(w, y));
}

void OpponentView::show_player(const QString& player_name, int card_count, bool up_next, bool called_kadi, int seat,
                               qreal width, const QStringList& codes) {
	_width = width;
	set_minimum_size(QSizeF(width, 0));
	_name->set_text(player_name);
	_name->set_color(up_next || called_kadi ? GOLD : PALE);

	// The table may show the same state repeatedly, so the bar is touched only when the turn flag
	// changes; otherwise its entrance would restart on each call.
	if (up_next != _bar_up_next) {
		_bar_up_next = up_next;
		_bar->set_color(up_next ? GOLD : Qt::transparent);
		motion::stop(_bar_anim);
		if (up_next && motion::is_on()) {
			_bar->set_pivot_to_centre();
			_bar->setOpacity(0.0);
			_bar->set_scale_xy(QPointF(0.2, 1.0));
			auto* group = new QParallelAnimationGroup(_bar);
			group->addAnimation(motion::tween(_bar, "opacity", 1.0, 0.16));
			group->addAnimation(motion::tween(_bar, "scale_xy", QPointF(1, 1), 0.24, QEasingCurve::OutBack));
			motion::run(_bar_anim, group);
		} else {
			// Also undoes an entrance that was stopped halfway, which would leave the bar faint or
			// narrow.
			_bar->setOpacity(1.0);
			_bar->set_scale_xy(QPointF(1, 1));
		}
	}

	_kadi_pill->setVisible(called_kadi);
	_kadi_text->set_text(text_of(ui_keys::KADI_CALLED));

	StyleBox badge = _badge->style();
	badge.fill = up_next || called_kadi ? GOLD : PALE;
	_badge->set_style(badge);

	_shown = true;
	_count = card_count;
	_up_next = up_next;
	_called = called_kadi;
	_seat = seat;
	_player = player_name;
	_codes = codes;
	_build_slot();
	_raise_markers();
	_lay_out_column();
}

void OpponentView::_build_slot() {
	// childItems returns its list by value, so deleting children doesn't disturb the loop. The
	// badge and ate-from pill are kept because their state is set elsewhere.
	for (QGraphicsItem* child : _slot->childItems()) {
		if (child != _badge && child != _grudge.data()) {
			delete child;
		}
	}
	// These pointed at the items just deleted. The knocked-out look fills only some of them again,
	// so the others must read as null or empty.
	_fan.clear();
	_avatar = nullptr;
	_initial = nullptr;
	_stamp = nullptr;
	_out_line = nullptr;

	const qreal w = _width;
	const int n = std::max(0, _count);
	const Metrics m = metrics_for(w);
	// At most m.fits cards are drawn, whatever the hand holds; the badge accounts for the rest. A
	// negative count is treated as an empty hand.
	const int v = std::min(n, m.fits);
	const qreal fan_w = v > 0 ? m.back.width() + (v - 1) * m.sliver : 0.0;
	const qreal fan_left = (w - fan_w) / 2;
	_slot->set_minimum_size(QSizeF(w, m.slot_height));
	_slot->set_size(QSizeF(w, m.slot_height));
	_badge->setVisible(n > 0 && !_out);

	if (_out) {
		_build_out_look(m);
		return;
	}

	const qreal d = m.avatar;
	QColor c = color_for_seat(_seat);
	if (_called) {
		c = colors::darkened(c, 0.55);
	}
	StyleBox disc;
	// A seat that called Kadi but is not up next is darkened twice, first above and again here.
	disc.fill = _up_next ? c : colors::darkened(c, 0.45);
	disc.set_radius(d / 2);
	disc.set_border(_called ? 4 : 3);
	disc.border_color = _up_next || _called ? GOLD : QUIET;
	if (_up_next || _called) {
		disc.shadow_color = GLOW;
		disc.shadow_size = _called ? 14 : 8;
	}
	_avatar = new Panel(disc, _slot);
	_avatar->set_size(QSizeF(d, d));
	// With cards, the disc sits at the top and the fan covers it from fan_top down; with an empty
	// hand it is centred in the slot. The initial is likewise confined to the uncovered upper 55
	// percent when there is a fan.
	_avatar->setPos((w - d) / 2, v > 0 ? 0.0 : (m.slot_height - d) / 2);

	_initial = new Label(first_upper(_player), static_cast<int>(0.45 * d), _called ? GOLD : INK, _avatar);
	_initial->set_alignment(Qt::AlignCenter);
	_initial->set_size(QSizeF(d, v > 0 ? m.fan_top : d));
	if (_called && motion::is_on()) {
		// The pulse is deeper and quicker on the player's turn: a full cycle takes 0.44 s instead
		// of 1.4 s.
		const double low = _up_next ? 0.15 : 0.45;
		const double half = _up_next ? 0.22 : 0.7;
		auto* pulse = new QSequentialAnimationGroup(_initial);
		pulse->addAnimation(motion::tween(_initial, "opacity", low, half, QEasingCurve::InOutSine));
		pulse->addAnimation(motion::tween(_initial, "opacity", 1.0, half, QEasingCurve::InOutSine));
		// The loop has no end of its own. Its parent is the initial, so the next rebuild deletes
		// the animation along with the label.
		pulse->setLoopCount(-1);
		pulse->start(QAbstractAnimation::DeleteWhenStopped);
	}

	for (int i = 0; i < v; ++i) {
		// There may be fewer codes than cards, for instance after set_count raises the count
		// without new codes; the remaining cards are shown as backs.
		CardView* card = i < _codes.size() ? new CardView(_codes[i], m.back, true, Qt::transparent, _slot)
		                                   : CardView::face_down(m.back, _slot);
		if (card->is_back()) {
			card->set_caption(QString());
			StyleBox turn = card->look(CardView::Look::DISABLED);
			turn.fill = _up_next ? CardView::BACK : colors::darkened(CardView::BACK, 0.45);
			turn.set_radius(8);
			turn.set_border(2);
			turn.border_color = _up_next || _called ? GOLD : QUIET;
			card->set_look(CardView::Look::DISABLED, turn);
		}
		card->set_disabled(true);
		card->set_hover_always(true);
		card->setPos(fan_left + i * m.sliver, m.fan_top);
		// Cards turn about the middle of their bottom edge, so the fan spreads at the top.
		card->set_pivot(QPointF(m.back.width() / 2, m.back.height()));
		// Spreads the cards evenly from -FAN_ARC to FAN_ARC: four cards get -0.06, -0.02, 0.02 and
		// 0.06. A single card stands upright, and its own case avoids dividing by zero.
		const double t = v == 1 ? 0.5 : static_cast<double>(i) / (v - 1);
		card->set_rest_rotation((t - 0.5) * 2 * FAN_ARC);
		_fan.append(card);
	}

	if (v > 0) {
		const int hidden = n - v;
		// When cards are left out, the badge counts only those: 7 cards with 4 drawn read +3,
		// while 4 cards read 4.
		const QString text = hidden > 0 ? QStringLiteral("+%1").arg(hidden) : QString::number(n);
		const qreal side = m.badge;
		_badge->set_minimum_size(QSizeF());
		_badge->set_size(QSizeF(side, side));
		// A third character needs the smaller font: at a width of 108 the sizes are 12 for +3 and
		// 8 for +12.
		_badge_text->set_font_size(static_cast<int>(side * (text.size() <= 2 ? 0.62 : 0.44)));
		_badge_text->set_text(text);
		_badge_text->set_size(QSizeF(side, side));
		_badge_text->setPos(0, 0);
		const QPointF last = _fan.back()->pos();
		_badge->setPos(last + QPointF(m.back.width() - 0.6 * side, -0.35 * side));
	}
}

void OpponentView::_build_out_look(const Metrics& m) {
	const qreal w = _width;
	const qreal big = 1.08 * m.avatar;
	const bool scored = _out_score >= 0;
	// Centres the disc in what is left after the score line. At a width of 108 with a score, the
	// disc is 54.8 and top is (84.28 - 16 - 54.8) / 2 = 6.74.
	const qreal top = ((m.slot_height - (scored ? SCORE_ROOM : 0.0)) - big) / 2;
	StyleBox disc;
	disc.fill = colors::mixed(color_for_seat(_seat), OUT_MIX, 0.72);
	disc.set_radius(big / 2);
	disc.set_border(3);
	disc.border_color = OUT_BORDER;
	_avatar = new Panel(disc, _slot);
	_avatar->set_size(QSizeF(big, big));
	_avatar->setPos((w - big) / 2, top);
	_initial = new Label(first_upper(_player), static_cast<int>(0.46 * big), OUT_INITIAL, _avatar);
	_initial->set_alignment(Qt::AlignCenter);
	_initial->set_size(QSizeF(big, big));

	StyleBox stamp;
	stamp.fill = OUT_RED;
	stamp.set_radius(6);
	stamp.set_border(2);
	stamp.border_color = STAMP_BORDER;
	stamp.content_margin = QMarginsF(8, 1, 8, 1);
	stamp.shadow_color = colors::rgba(0, 0, 0, 0.35);
	stamp.shadow_size = 4;
	_stamp = new Panel(stamp, _slot);
	fill_pill(_stamp, text_of(ui_keys::RESULTS_ELIMINATED), static_cast<int>(std::clamp(0.24 * big, 11.0, 20.0)), Qt::white);
	const QSizeF s = _stamp->size();
	_stamp->setPos(w / 2 - s.width() / 2, top + 0.74 * big - s.height() / 2);
	// The pivot depends on the stamp's size, so it is set after fill_pill has sized it; the tilt
	// then leaves the stamp's centre in place.
	_stamp->set_pivot_to_centre();
	_stamp->set_angle(STAMP_TILT);

	// A negative score means none is known, so zero is still shown. The line it is measured
	// against is added only when above zero.
	if (scored) {
		const QString text = _out_line_value > 0 ? text_of(ui_keys::RESULTS_OF_LINE, {_out_score, _out_line_value})
		                                         : QString::number(_out_score);
		_out_line = new Label(text, LINE_FONT, OUT_LINE, _slot);
		_out_line->set_alignment(Qt::AlignCenter);
		_out_line->set_size(QSizeF(w, LINE_HEIGHT));
		_out_line->setPos(0, top + big + 2);
	}
}

// Rebuilt cards are newer siblings than the badge, and Qt stacks siblings of equal z in insertion
// order, so without these values a new fan would cover it.
void OpponentView::_raise_markers() {
	// The badge, then the ate-from pill, draw over everything else of the slot.
	_badge->setZValue(1);
	if (!_grudge.isNull()) {
		_grudge->setZValue(2);
	}
}

// Replaces the ate-from pill; a negative seat or a count of zero or less just removes it. The
// width should be the one given to show_player, since it places the pill in the slot. The initial
// is read once here, so the seat must have been remembered before.
void OpponentView::set_grudge(int ate_from, int ate_count, qreal width) {
	if (Panel* old = _grudge.data()) {
		_grudge.clear();
		delete old;
	}
	if (ate_from < 0 || ate_count <= 0) {
		return;
	}
	StyleBox box;
	box.fill = color_for_seat(ate_from);
	box.set_radius(9);
	box.content_margin = QMarginsF(7, 1, 7, 1);
	auto* pill = new Panel(box, _slot);
	fill_pill(pill, text_of(ui_keys::ATE_FROM, {ate_count, initial_for(ate_from).toStdString()}), GRUDGE_FONT, INK);
	// The pill starts 10 px above the slot's bottom edge and may hang below it; the column's
	// height does not count it.
	pill->setPos(width / 2 - 26, metrics_for(width).slot_height - 10);
	_grudge = pill;
	_raise_markers();
}

void OpponentView::set_eliminated(bool out_of_match, int score, int line) {
	_out = out_of_match;
	_out_score = score;
	_out_line_value = line;
	if (out_of_match) {
		setOpacity(1.0);
		_kadi_pill->hide();
		_name->set_color(QUIET);
		_bar->set_color(Qt::transparent);
		// Cleared so that the stored state holds no turn or shout for a player who is out. Passing
		// false later does not bring them back; the next show_player does.
		_up_next = false;
		_called = false;
	}
	if (_shown) {
		_build_slot();
		_raise_markers();
	}
	_lay_out_column();
}

void OpponentView::set_count(int card_count) {
	if (!_shown || card_count == _count) {
		return;
	}
	const bool grew = card_count > _count;
	_count = card_count;
	// The slot's size depends on the width alone, so the column needs no new layout here.
	_build_slot();
	_raise_markers();
	// The pop marks a pick-up even when the number of drawn cards stays the same, as from 5 to 6
	// cards, where only the badge moves from +1 to +2.
	if (grew && !_fan.isEmpty()) {
		CardView* top = _fan.back();
		top->set_scale_xy(QPointF(1.14, 1.14));
		motion::stop(_pop_anim);
		if (motion::is_on()) {
			motion::run(_pop_anim, motion::tween(top, "scale_xy", QPointF(1, 1), 0.16, QEasingCurve::OutBack));
		} else {
			top->set_scale_xy(QPointF(1, 1));
		}
	}
}

QPointF OpponentView::fan_point() const {
	// The fan is empty for an empty hand and for a knocked-out player, so both give the slot's
	// centre.
	if (!_fan.isEmpty()) {
		const CardView* top = _fan.back();
		return top->mapToScene(top->rect().center());
	}
	return _slot->mapToScene(_slot->rect().center());
}

void OpponentView::_hover_to(double scale, double seconds) {
	// The column's size can change between hovers, so the centre is taken anew. The running tween
	// is stopped first, or entering and leaving in quick succession would set two against each
	// other.
	set_pivot_to_centre();
	motion::stop(_hover_anim);
	if (!motion::is_on()) {
		set_scale_xy(QPointF(scale, scale));
		return;
	}
	motion::run(_hover_anim, motion::tween(this, "scale_xy", QPointF(scale, scale), seconds, QEasingCurve::OutBack));
}

void OpponentView::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
	KitItem::hoverEnterEvent(event);
	_hover_to(HOVER_SCALE, 0.12);
}

void OpponentView::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
	KitItem::hoverLeaveEvent(event);
	_hover_to(1.0, 0.14);
}

}  // namespace kadi

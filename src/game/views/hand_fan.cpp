/*
 * Lays the player's hand out as an arc of overlapping cards in a sideways scrolling row, and turns
 * presses and drops on the cards into signals. refresh takes the game view and the legal moves,
 * brings _hand_order in line with the hand and compares a key of the result with the last one;
 * when they differ, _rebuild replaces all cards and animates them from their old poses. Sorting
 * and dropping edit _hand_order and go through repaint, which runs refresh again on the stored
 * input. _hand_order holds each code once, while the drawn list repeats a code for every copy
 * held.
 */
#include "game/views/hand_fan.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <qcoro/qcorotask.h>

#include <QGraphicsScene>
#include <QParallelAnimationGroup>
#include <QSequentialAnimationGroup>

#include "engine/cards.h"
#include "engine/game_state.h"
#include "engine/legal_moves.h"
#include "engine/moves.h"
#include "game/ui/colors.h"
#include "game/ui/kit_widgets.h"
#include "game/ui/motion.h"
#include "game/ui/scroll_area.h"
#include "game/ui/ui_icons.h"
#include "game/views/card_cache.h"
#include "game/views/tint_effect.h"
#include "game/views/views_keys.h"
#include "game/widgets/card_view.h"
#include "game/widgets/hand_browser.h"
#include "game/widgets/opponent_view.h"
#include "game/widgets/selection.h"
#include "locale/strings.h"
#include "meta/meta_keys.h"
#include "meta/settings.h"

namespace kadi {

namespace {

// Rank letters and suit letters by their place in the card order; unknown ones go last.
int rank_index(std::string_view rank) {
	for (int i = 0; i < RANK_NB; ++i) {
		if (Cards::RANKS[i] == rank) {
			return i;
		}
	}
	return RANK_NB;
}

int suit_index(std::string_view suit) {
	for (int i = 0; i < SUIT_NB; ++i) {
		if (Cards::SUITS[i] == suit) {
			return i;
		}
	}
	return SUIT_NB;
}

std::vector<std::string> string_list(const Json& list) {
	std::vector<std::string> out;
	if (list.is_array()) {
		for (const Json& item : list) {
			out.push_back(json_string(item));
		}
	}
	return out;
}

// Sets and maps iterate in sorted order, so equal contents give equal Json. The repaint key in
// refresh depends on that.
Json json_of(const std::set<std::string>& codes) {
	Json out = Json::array();
	for (const std::string& code : codes) {
		out.push_back(code);
	}
	return out;
}

Json json_of(const std::map<std::string, int>& counts) {
	Json out = Json::object();
	for (const auto& [code, count] : counts) {
		out[code] = count;
	}
	return out;
}

bool starts_with(const std::vector<std::string>& cards, const std::vector<std::string>& prefix) {
	// The length test must come first, since std::equal reads as many cards as the prefix has. An
	// empty prefix matches everything.
	return cards.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), cards.begin());
}

// The chain-link icon of every badge, made once.
const QImage& chain_icon() {
	static const QImage icon = UIIcons::button_icon(UIIcons::CHAIN_LINK, HandFan::CHAIN_INK, HandFan::CHAIN_ICON_WIDTH);
	return icon;
}

// On the first paint of the player's turn a scrolled fan glides back to its start, where the
// playable cards gathered.
QCoro::Task<> reveal_start(QPointer<HandFan> fan, QPointer<ScrollArea> scroll) {
	// Waits a frame before reading the scroll position. Fan and scroll area may be deleted
	// meanwhile, which is why both come as QPointer and are tested afterwards.
	co_await motion::next_frame();
	if (fan.isNull() || scroll.isNull() || fan->scene() == nullptr || fan->fan() == nullptr) {
		co_return;
	}
	if (scroll->h_value() <= 1) {
		co_return;
	}
	if (!motion::is_on()) {
		scroll->set_h_value(0);
		co_return;
	}
	auto* glide = motion::tween_fixed(scroll.data(), "h_value", 0.0, HandFan::REVEAL_SECONDS, QEasingCurve::OutCubic);
	glide->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace

HandFan::HandFan(QGraphicsItem* parent) : KitItem(parent) {
	setObjectName(QString::fromUtf8(views_keys::HAND_ZONE.data()));
	set_pointer_mode(PointerMode::IGNORE);
	_scroll = new ScrollArea(this);
	_scroll->content()->setObjectName(QString::fromUtf8(views_keys::HAND_ROW.data()));
	_browser = new HandBrowser(_scroll, this);
	_browser->setZValue(1);
	_place_browser();
}

KitItem* HandFan::hand_row() const { return _scroll->content(); }

void HandFan::set_zone_size(const QSizeF& size) { set_size(size); }

void HandFan::on_resized() {
	if (_scroll == nullptr) {
		return;
	}
	// The scroll area is sized first because _set_row_width reads its width.
	_scroll->set_size(size());
	_set_row_width(_fan_size.width(), _fan_size.height());
	_place_browser();
}

void HandFan::_place_browser() {
	if (_browser == nullptr) {
		return;
	}
	_browser->setPos((size().width() - _browser->size().width()) / 2.0, 0.0);
}

// The row is at least the fan's width and fills the visible width, so a narrow fan is centred
// and a wide one starts at the left and scrolls.
void HandFan::_set_row_width(double fan_width, double fan_height) {
	// With 800 visible, a fan 600 wide gets a row of 800 and starts at x = 100; a fan 1000 wide
	// gets a row of 1000 and starts at 0. The tilt is added again so that a resize does not lose
	// it.
	const double row_width = std::max(fan_width, _scroll->size().width());
	KitItem* row = hand_row();
	row->set_minimum_size(QSizeF(fan_width, fan_height));
	_scroll->set_content_size(QSizeF(row_width, fan_height));
	if (!_fan.isNull()) {
		_fan->setPos(row_width / 2.0 - fan_width / 2.0 + _tilt_offset.x(), _tilt_offset.y());
	}
}

QSizeF HandFan::fan_size(int count, const QSizeF& card) {
	const double w = card.width();
	const double h = card.height();
	const double sliver = w * HAND_SLIVER_RATIO;
	// Room on each side for the outermost cards: turned by HAND_MAX_ARC about its bottom centre, a
	// card's top moves sideways by h * sin(arc). Five cards need w + 4 slivers + 2 g; none and one
	// both need w + 2 g. _rebuild places cards with the same formulas, so the two must change
	// together.
	const double g = h * std::sin(HAND_MAX_ARC) + SIDE_PAD;
	const double width = w + std::max(count - 1, 0) * sliver + 2 * g;
	const double swing = w * HAND_SWING_RATIO;
	return QSizeF(width, h + HAND_HEADROOM + swing);
}

QList<CardView*> HandFan::cards() const {
	QList<CardView*> out;
	if (_fan.isNull()) {
		return out;
	}
	for (QGraphicsItem* child : _fan->childItems()) {
		if (auto* card = qgraphicsitem_cast<CardView*>(child)) {
			out.push_back(card);
		}
	}
	return out;
}

// ---- Order --------------------------------------------------------------------------------------

int HandFan::rank_group(const std::string& code) {
	// Jokers are tested first because they have no rank to look up.
	if (Cards::is_joker(code)) {
		return 0;
	}
	const std::string_view rank = Cards::rank_of(code);
	if (rank == "2" || rank == "3") {
		return 1;
	}
	if (rank == "A") {
		return 2;
	}
	if (rank == "J" || rank == "K") {
		return 3;
	}
	if (rank == "8" || rank == "Q") {
		return 4;
	}
	return 5;
}

bool HandFan::hand_before(const std::string& a, const std::string& b) {
	const int ga = rank_group(a);
	const int gb = rank_group(b);
	// The group outweighs the card order: a 3 comes before an ace and a king before an 8, whatever
	// their places in RANKS. Within a group rank decides, then suit. Equal cards give false both
	// ways, as the sort algorithms require.
	if (ga != gb) {
		return ga < gb;
	}
	// Jokers have neither rank nor suit: they compare equal.
	const int ra = rank_index(Cards::rank_of(a));
	const int rb = rank_index(Cards::rank_of(b));
	if (ra != rb) {
		return ra < rb;
	}
	return suit_index(Cards::suit_of(a)) < suit_index(Cards::suit_of(b));
}

std::vector<std::string> HandFan::reconciled_order(const std::vector<std::string>& hand) const {
	// Works on distinct codes in three steps. With a stored order A B C and a hand C A D A, held
	// is C A D, the stored codes still held give A C, and the newcomer D goes to the end: A C D.
	std::vector<std::string> held;
	for (const std::string& code : hand) {
		if (std::find(held.begin(), held.end(), code) == held.end()) {
			held.push_back(code);
		}
	}
	std::vector<std::string> order;
	for (const std::string& code : _hand_order) {
		if (std::find(held.begin(), held.end(), code) != held.end() &&
		    std::find(order.begin(), order.end(), code) == order.end()) {
			order.push_back(code);
		}
	}
	std::vector<std::string> fresh;
	for (const std::string& code : held) {
		if (std::find(order.begin(), order.end(), code) == order.end()) {
			fresh.push_back(code);
		}
	}
	// Sorting just the newcomers leaves the player's own arrangement untouched. In auto mode the
	// whole list is sorted below.
	std::stable_sort(fresh.begin(), fresh.end(), hand_before);
	order.insert(order.end(), fresh.begin(), fresh.end());
	if (SettingsStore::hand_sort() == settings_keys::SORT_AUTO) {
		std::stable_sort(order.begin(), order.end(), hand_before);
	}
	return order;
}

std::vector<std::string> HandFan::order_expanded(const std::vector<std::string>& hand) const {
	// Copies of a card end up side by side: order A C D with hand C A D A gives A A C D. A code
	// missing from _hand_order is dropped from the result, so the order has to be reconciled with
	// the hand first.
	std::map<std::string, int> counts;
	for (const std::string& code : hand) {
		++counts[code];
	}
	std::vector<std::string> out;
	for (const std::string& code : _hand_order) {
		const auto found = counts.find(code);
		if (found != counts.end()) {
			out.insert(out.end(), static_cast<std::size_t>(found->second), code);
		}
	}
	return out;
}

std::vector<std::string> HandFan::display_order(const std::vector<std::string>& hand) {
	_hand_order = reconciled_order(hand);
	return order_expanded(hand);
}

std::vector<std::string> HandFan::playable_first(const std::vector<std::string>& ordered,
                                                 const std::set<std::string>& playable) {
	// Both parts keep their inner order, so cards gathered at the front still follow the player's
	// arrangement.
	std::vector<std::string> out;
	std::vector<std::string> rest;
	for (const std::string& code : ordered) {
		(playable.count(code) != 0 ? out : rest).push_back(code);
	}
	out.insert(out.end(), rest.begin(), rest.end());
	return out;
}

std::set<std::string> HandFan::chain_option_cards(const Json& moves, const std::vector<std::string>& selected) {
	std::set<std::string> out;
	if (!moves.is_array()) {
		return out;
	}
	for (const Json& move : moves) {
		if (json_string(member(move, action_keys::TYPE)) != LegalMoves::PLAY) {
			continue;
		}
		const std::vector<std::string> cards = Selection::cards_of(move);
		// The selection has to match the start of the play in the order it was picked. With A
		// selected, the play A B C yields A and B; with nothing selected it yields just A.
		if (!selected.empty() && !starts_with(cards, selected)) {
			continue;
		}
		// A play of a single card offers nothing to chain.
		if (cards.size() < 2) {
			continue;
		}
		out.insert(selected.begin(), selected.end());
		if (cards.size() > selected.size()) {
			out.insert(cards[selected.size()]);
		}
	}
	return out;
}

void HandFan::sort_hand() {
	std::stable_sort(_hand_order.begin(), _hand_order.end(), hand_before);
	motion::play_haptic(views_keys::HAPTIC_RIFFLE);
	repaint();
	emit order_changed();
}

void HandFan::toggle_auto_sort() {
	// The setting is stored before the repaint because reconciled_order reads it. Switching back
	// to manual sorts nothing, so the sorted hand becomes the starting point for the player's own
	// order.
	const bool to_auto = SettingsStore::hand_sort() != settings_keys::SORT_AUTO;
	const std::string_view next = to_auto ? settings_keys::SORT_AUTO : settings_keys::SORT_MANUAL;
	SettingsStore::apply(Json{{std::string(settings_keys::HAND_SORT), std::string(next)}});
	if (to_auto) {
		std::stable_sort(_hand_order.begin(), _hand_order.end(), hand_before);
		motion::play_haptic(views_keys::HAPTIC_RIFFLE);
	}
	repaint();
	emit order_changed();
}

void HandFan::on_reorder(const QString& from_code, const QString& onto_code) {
	const std::string from = from_code.toStdString();
	const std::string onto = onto_code.toStdString();
	const auto from_at = std::find(_hand_order.begin(), _hand_order.end(), from);
	// Nothing happens when a card is dropped on its own code or when either code has left the hand
	// since the drag began.
	if (from == onto || from_at == _hand_order.end() ||
	    std::find(_hand_order.begin(), _hand_order.end(), onto) == _hand_order.end()) {
		return;
	}
	// In auto mode the next refresh would sort the drop away again, so a drop switches to manual.
	if (SettingsStore::hand_sort() == settings_keys::SORT_AUTO) {
		SettingsStore::apply(
			Json{{std::string(settings_keys::HAND_SORT), std::string(settings_keys::SORT_MANUAL)}});
	}
	_hand_order.erase(from_at);
	// The moved code lands directly before the target: in A B C, dropping A on C gives B A C. The
	// target is searched for again because the erase has shifted the elements.
	_hand_order.insert(std::find(_hand_order.begin(), _hand_order.end(), onto), from);
	// The drop arrives from inside the receiving card's handler: rebuild once it has returned.
	QPointer<HandFan> self(this);
	QMetaObject::invokeMethod(
		this,
		[self] {
			if (!self.isNull()) {
				self->repaint();
				emit self->order_changed();
			}
		},
		Qt::QueuedConnection);
}

// ---- Paint --------------------------------------------------------------------------------------

void HandFan::repaint() {
	if (_has_input) {
		refresh(_last);
	}
}

bool HandFan::refresh(const HandInput& input) {
	_last = input;
	_has_input = true;
	const Json& view = input.view;
	const int seat = json_int32(member(view, state_keys::SEAT), 0);
	const Json& called = member(view, state_keys::KADI_CALLED);
	// The seat is checked against the array before it is used as an index; a missing or short list
	// counts as not called.
	const bool on_kadi = called.is_array() && seat >= 0 && static_cast<std::size_t>(seat) < called.size() &&
	                     json_bool(called[static_cast<std::size_t>(seat)], false);

	const Selection::CardSet openers = Selection::openers(input.moves);
	Selection::CardSet live;
	if (input.selected.empty()) {
		live = openers;
	} else {
		live = Selection::extenders(input.moves, input.selected);
		// Picked cards stay live next to those that can extend the selection; otherwise they would
		// be disabled as soon as they were picked.
		live.insert(input.selected.begin(), input.selected.end());
	}
	const std::set<std::string> chain = chain_option_cards(input.moves, input.selected);

	std::vector<std::string> hand = string_list(member(view, state_keys::HAND));
	// Takes released copies out one at a time: hand A A B with one A released leaves A B. A count
	// higher than the copies held stops at the last one.
	for (const auto& [code, count] : input.released) {
		for (int i = 0; i < count; ++i) {
			const auto found = std::find(hand.begin(), hand.end(), code);
			if (found == hand.end()) {
				break;
			}
			hand.erase(found);
		}
	}

	_hand_order = reconciled_order(hand);
	std::vector<std::string> ordered = order_expanded(hand);
	const bool gather = SettingsStore::playable_first() && input.is_turn;
	if (gather) {
		// Gathers by openers, not by live, so cards do not change places while the player builds a
		// selection.
		ordered = playable_first(ordered, openers);
	}

	// Runs before the key is made, so that a card size changed by the callback counts in this
	// comparison.
	if (_scaler) {
		_scaler(static_cast<int>(hand.size()));
	}
	Json selected = Json::array();
	for (const std::string& code : input.selected) {
		selected.push_back(code);
	}
	// Decides whether the fan is built again. Input that differs only in something not listed here
	// returns false and leaves the present cards standing, so anything new that affects the
	// drawing needs an entry.
	Json key = {
		{"hand", hand},
		{"order", _hand_order},
		{"openers", json_of(live)},
		{"chain_options", json_of(chain)},
		{"selected", std::move(selected)},
		{"on_kadi", on_kadi},
		{"locale", Strings::locale()},
		{"hidden", json_of(input.hidden_arrivals)},
		{"gather", gather},
		{"size", Json::array({CardView::SIZE_HAND.width(), CardView::SIZE_HAND.height()})},
	};
	if (key == _cache) {
		return false;
	}
	_cache = std::move(key);
	_rebuild(input, hand, ordered, live, chain, on_kadi, gather);
	// The pick animation should play once, not again on a later repaint. The clearing has to wait
	// until after _rebuild because repaint passes _last itself as the input.
	_last.just_picked.clear();
	return true;
}

void HandFan::_rebuild(const HandInput& input, const std::vector<std::string>& hand,
                       const std::vector<std::string>& ordered, const std::set<std::string>& live,
                       const std::set<std::string>& chain, bool on_kadi, bool gather) {
	// Has to be read before the old fan is taken away below, since the poses come from its cards.
	const Poses old = hand_poses();
	const bool turn_now = input.is_turn;
	// True just for the rebuild in which the turn begins; later rebuilds of the same turn find
	// _was_turn set.
	const bool wave = turn_now && !_was_turn;
	_was_turn = turn_now;

	// The old fan leaves the scene at once; it is freed once the event that caused this paint
	// (perhaps a press on one of its cards) has returned.
	if (KitItem* gone = _fan.data()) {
		gone->setVisible(false);
		if (gone->scene() != nullptr) {
			gone->scene()->removeItem(gone);
		}
		gone->deleteLater();
	}
	_fan.clear();
	_tilt_offset = QPointF();

	const int n = static_cast<int>(hand.size());
	const QSizeF card_size = CardView::SIZE_HAND;
	const double w = card_size.width();
	const double h = card_size.height();
	const double sliver = w * HAND_SLIVER_RATIO;
	const double g = h * std::sin(HAND_MAX_ARC) + SIDE_PAD;
	const double swing = w * HAND_SWING_RATIO;
	_fan_size = fan_size(n, card_size);
	const double fan_w = _fan_size.width();
	const double fan_h = _fan_size.height();
	_browser->count = n;
	QMetaObject::invokeMethod(_browser, &HandBrowser::refresh, Qt::QueuedConnection);

	auto* container = new KitItem(hand_row());
	container->setObjectName(QString::fromUtf8(views_keys::HAND_FAN.data()));
	container->set_pointer_mode(PointerMode::IGNORE);
	container->set_size(_fan_size);
	// Set before _set_row_width, which positions the fan through this pointer.
	_fan = container;
	_set_row_width(fan_w, fan_h);

	std::vector<ArrivalMark> pending = input.fresh;
	// Old poses are used only when the card size is unchanged; positions from a fan of another
	// size would not fit this one.
	const bool reflow = motion::is_on() && !old.empty() && old.size == card_size;
	const double slide = _timing.hand_reflow;
	const double visible = _scroll->size().width();
	// The new fan's untilted place in the row, the same value _set_row_width works out. Old poses
	// are in row coordinates, so subtracting it turns them into positions within the new fan.
	const QPointF origin((std::max(visible, fan_w) - fan_w) / 2.0, 0.0);

	// The last copies of a code in display order wait for their flights.
	std::vector<bool> hidden(ordered.size(), false);
	std::map<std::string, int> waiting = input.hidden_arrivals;
	// Walks backwards to reach the last copies first: for A A B with one A waiting, the second A
	// is hidden and the first stays visible.
	for (std::size_t i = ordered.size(); i-- > 0;) {
		auto found = waiting.find(ordered[i]);
		if (found != waiting.end() && found->second > 0) {
			hidden[i] = true;
			--found->second;
		}
	}

	const std::set<std::string> picked(input.selected.begin(), input.selected.end());
	const std::set<std::string> just_picked(input.just_picked.begin(), input.just_picked.end());
	std::map<std::string, int> copies;
	for (std::size_t i = 0; i < ordered.size(); ++i) {
		const std::string& c = ordered[i];
		// Numbers the copies of a code from 0, so that each finds its own earlier pose under a
		// name such as code#1. hand_poses builds the same names.
		const int nth = copies[c]++;
		const QString code = QString::fromStdString(c);
		const bool is_live = live.count(c) != 0;
		const bool is_picked = picked.count(c) != 0;

		auto* card = new CardView(code, card_size, is_live, on_kadi ? KADI_GOLD : QColor(Qt::transparent), container);
		card->set_disabled(!is_live);
		card->set_draggable(is_live);
		card->set_selected(is_picked);
		connect(card, &CardView::pressed, this, [this, code] { emit card_pressed(code); });
		connect(card, &CardView::refused, this, [this, card] { emit card_refused(card); });
		connect(card, &CardView::hold_committed, this, [this] { emit card_hold_committed(); });
		connect(card, &CardView::reorder_dropped, this, [this, code](const QString& from) { on_reorder(from, code); });

		// Marks of arrivals: who sent the card, or the fresh accent.
		int sender = MARK_NONE;
		const auto mark = std::find_if(pending.begin(), pending.end(), [&c](const ArrivalMark& m) { return m.code == c; });
		if (mark != pending.end()) {
			sender = mark->sender;
			// A used mark is removed, so two arrivals of the same code mark two copies instead of
			// the first one twice.
			pending.erase(mark);
		}
		if (sender >= 0) {
			_add_adder_badge(card, sender);
		} else if (sender == -1) {
			card->set_rim(FRESH_ACCENT);
			card->add_sender_badge(FRESH_ACCENT, QString::fromStdString(Strings::text(views_keys::FRESH_MARK)));
		}
		if (is_live && chain.count(c) != 0) {
			_add_chain_link(card);
		}
		keep_card_picture(card, _render_scale);

		// Runs from 0 at the left card to 1 at the right one; a lone card sits in the middle,
		// which also avoids dividing by zero. For five cards t is 0, 0.25, 0.5, 0.75, 1, so the
		// rotation goes from -HAND_MAX_ARC through 0 to +HAND_MAX_ARC.
		const double t = n == 1 ? 0.5 : static_cast<double>(i) / static_cast<double>(n - 1);
		const double raise = is_picked ? SELECT_LIFT : is_live ? PLAYABLE_LIFT : 0.0;
		// fan_h - swing - h equals HAND_HEADROOM, so an outermost card without a raise rests at
		// that height and the middle of the fan lies HAND_LIFT higher. A picked or playable card
		// is raised further.
		const QPointF rest(g + static_cast<double>(i) * sliver,
		                   fan_h - swing - h - std::sin(t * std::numbers::pi) * HAND_LIFT - raise);
		const double rest_rotation = (t - 0.5) * 2.0 * HAND_MAX_ARC;
		// Cards turn about their bottom centre, which spreads the tops while the lower edges stay
		// together.
		card->set_pivot(QPointF(w / 2.0, h));
		card->set_scale_xy(is_picked ? QPointF(PICKED_SCALE, PICKED_SCALE) : QPointF(1, 1));
		card->setPos(rest);
		card->set_rest_rotation(rest_rotation);
		card->set_stack_index(static_cast<int>(i));

		// A waiting card is fully placed and keeps its gap in the fan, but gets no animation.
		// hand_poses skips it, so when it is shown in a later rebuild that uses old poses, it
		// counts as new and rises in.
		if (hidden[i]) {
			card->setVisible(false);
			continue;
		}
		const bool sway = is_live && !is_picked;
		const bool punch = is_picked && just_picked.count(c) != 0;
		bool sways_after_slide = false;

		if (reflow) {
			const auto before = old.cards.find(c + "#" + std::to_string(nth));
			if (before != old.cards.end()) {
				const QPointF from = before->second.position - origin;
				const double moved = std::hypot(from.x() - rest.x(), from.y() - rest.y());
				// Tiny differences are not worth an animation; the card simply stays at its rest
				// pose.
				if (moved > SLIDE_MIN_DISTANCE || std::abs(before->second.rotation - rest_rotation) > SLIDE_MIN_ANGLE) {
					card->setPos(from);
					card->set_angle(before->second.rotation);
					auto* group = new QParallelAnimationGroup(card);
					group->addAnimation(
						motion::tween(card, "pos", rest, slide, punch ? QEasingCurve::OutBack : QEasingCurve::OutCubic));
					group->addAnimation(motion::tween(card, "angle", rest_rotation, slide, QEasingCurve::OutCubic));
					QAbstractAnimation* run = group;
					if (wave) {
						auto* delayed = new QSequentialAnimationGroup(card);
						// On the first paint of a turn the slides start one after another from the
						// left: card 3 waits three staggers, standing at its old pose until then.
						delayed->addPause(motion::scaled_ms(static_cast<double>(i) * _timing.turn_wave_stagger));
						delayed->addAnimation(group);
						run = delayed;
					}
					// Slide and sway would both turn the card, so the sway starts when the slide
					// ends. The flag keeps the code after this block from starting it at once.
					if (sway) {
						sways_after_slide = true;
						connect(run, &QAbstractAnimation::finished, card,
						        [card, rest_rotation] { card->play_idle_sway(rest_rotation); });
					}
					run->start(QAbstractAnimation::DeleteWhenStopped);
				}
			} else {
				// New to the fan: it rises into place while fading in.
				card->setOpacity(0.0);
				card->setPos(rest + QPointF(0, RISE_FROM));
				auto* group = new QParallelAnimationGroup(card);
				group->addAnimation(motion::tween(card, "pos", rest, slide, QEasingCurve::OutCubic));
				group->addAnimation(motion::tween(card, "opacity", 1.0, slide * FADE_SHARE));
				group->start(QAbstractAnimation::DeleteWhenStopped);
			}
		}
		if (punch) {
			card->play_pick_punch(QPointF(PICKED_SCALE, PICKED_SCALE));
		} else if (sway && !sways_after_slide) {
			card->play_idle_sway(rest_rotation);
		}
	}

	// Scrolling back makes sense only if the playable cards were gathered at the front and the fan
	// is wider than the visible part; the extra unit absorbs rounding.
	if (wave && gather && fan_w > visible + 1) {
		reveal_start(this, _scroll);
	}
}

void HandFan::_add_adder_badge(CardView* card, int seat) {
	const QColor color = OpponentView::color_for_seat(seat);
	card->set_rim(color);
	card->add_sender_badge(color, OpponentView::initial_for(seat));
}

void HandFan::_add_chain_link(CardView* card) {
	const QSizeF size = card->card_size();
	// The badge grows with the card's width but stays between CHAIN_MIN and CHAIN_MAX, so it
	// remains readable on small cards and modest on large ones.
	const double side = std::clamp(size.width() * CHAIN_SHARE, CHAIN_MIN, CHAIN_MAX);
	StyleBox disc;
	disc.fill = CHAIN_DISC;
	disc.set_border(2);
	disc.border_color = CHAIN_BORDER;
	disc.set_radius(std::ceil(side / 2.0));
	disc.shadow_color = colors::rgba(0, 0, 0, 0.25);
	disc.shadow_size = 3;
	// The badge pulses, its disc is drawn: the toolkit drops the kept picture of an item whose own
	// scale changes, so the disc (with its picture) rides on the pulsing badge.
	auto* badge = new Panel(StyleBox(), card);
	badge->setObjectName(QString::fromUtf8(views_keys::CHAIN_LINK.data()));
	badge->setFlag(QGraphicsItem::ItemHasNoContents, true);
	badge->set_pointer_mode(PointerMode::IGNORE);
	badge->set_size(QSizeF(side, side));
	badge->setPos(CHAIN_LEFT, size.height() * CHAIN_TOP_SHARE);
	badge->set_pivot_to_centre();
	auto* face = new Panel(disc, badge);
	face->set_pointer_mode(PointerMode::IGNORE);
	face->set_size(QSizeF(side, side));
	const double inset = side * CHAIN_ICON_INSET;
	auto* icon = new ImageItem(chain_icon(), face);
	icon->set_keep_aspect(true);
	icon->set_size(QSizeF(side - 2 * inset, side - 2 * inset));
	icon->setPos(inset, inset);
	if (!motion::is_on()) {
		return;
	}
	// Drawn from a kept picture, so a beat neither paints its shadow again nor wakes the card's
	// picture.
	TintEffect::of(face);
	// The badge owns the endless pulse, so the animation goes away with the card when the fan is
	// rebuilt.
	auto* pulse = new QSequentialAnimationGroup(badge);
	pulse->addAnimation(motion::tween(badge, "scale_xy", QPointF(CHAIN_PULSE_SCALE, CHAIN_PULSE_SCALE),
	                                  CHAIN_PULSE_SECONDS, QEasingCurve::InOutSine));
	pulse->addAnimation(motion::tween(badge, "scale_xy", QPointF(1, 1), CHAIN_PULSE_SECONDS, QEasingCurve::InOutSine));
	pulse->setLoopCount(-1);
	pulse->start(QAbstractAnimation::DeleteWhenStopped);
}

HandFan::Poses HandFan::hand_poses() const {
	Poses out;
	if (_fan.isNull()) {
		return out;
	}
	std::map<std::string, int> copies;
	for (CardView* card : cards()) {
		if (!card->isVisible()) {
			continue;
		}
		// The size the cards were built at, which a new layout may already have changed.
		out.size = card->card_size();
		const std::string code = card->code().toStdString();
		const int nth = copies[code]++;
		// Taking the tilt off gives positions in the row as if the fan stood level. They are the
		// cards' present positions, even halfway through a slide, so the next slide continues from
		// where the card is seen.
		out.cards[code + "#" + std::to_string(nth)] = Pose{_fan->pos() - _tilt_offset + card->pos(), card->angle()};
	}
	return out;
}

void HandFan::set_tilt_offset(const QPointF& offset) {
	if (!_fan.isNull()) {
		// Moves the fan by the change alone: going from an offset of 1 to 4 shifts it by 3,
		// whatever centring _set_row_width gave it. A rebuild starts again from no tilt.
		_fan->setPos(_fan->pos() + (offset - _tilt_offset));
	}
	_tilt_offset = offset;
}

}  // namespace kadi

// The director's cues on a test stage: the penalty stamp, the pending penalty card with its pings
// and bill flight, receipts and their dismissal, the demand ghost, stickers, callout banners and
// the celebration of a won round — played through batches where the dispatch decides, or called
// directly as the preview tools do.
#include <gtest/gtest.h>

#include <QGraphicsSceneMouseEvent>
#include <QLineF>
#include <QVector3D>

#include "fx/effects.h"
#include "fx/effects_stage.h"
#include "fx/pickup_countdown.h"
#include "fx/particles.h"
#include "game/ui/kit_widgets.h"
#include "game/views/tint_effect.h"
#include "game/widgets/card_view.h"
#include "locale/strings.h"

namespace kadi {
namespace {

using kadi_test::EffectsStage;

Json stack_event(std::string_view type, std::vector<std::string> cards, std::vector<int> values, int total,
                 int target) {
	Json e = kadi_test::EffectsTest::event(type);
	e["stack_cards"] = cards;
	e["stack_values"] = values;
	e["added"] = values.empty() ? 0 : values.back();
	e["total"] = total;
	e["target"] = target;
	return e;
}

QCoro::Task<> stamp(QPointer<AnimationDirector> d, Json e) {
	if (d) {
		co_await d->_penalty_stamp(e);
	}
}

QCoro::Task<> badge(QPointer<AnimationDirector> d, Json e) {
	if (d) {
		co_await d->_penalty_badge(e);
	}
}

class EffectsTest : public kadi_test::EffectsTest {
protected:
	std::vector<QString> face_codes(const QGraphicsItem* chip) const {
		std::vector<QString> codes;
		const std::function<void(const QGraphicsItem*)> walk = [&](const QGraphicsItem* item) {
			for (const QGraphicsItem* child : item->childItems()) {
				if (const auto* card = qgraphicsitem_cast<const CardView*>(child)) {
					codes.push_back(card->code());
				}
				walk(child);
			}
		};
		walk(chip);
		return codes;
	}
	std::vector<QString> label_texts(const QGraphicsItem* chip) const {
		std::vector<QString> texts;
		for (const QGraphicsItem* child : chip->childItems()) {
			if (const auto* label = qgraphicsitem_cast<const Label*>(child)) {
				texts.push_back(label->text());
			}
		}
		return texts;
	}
	bool burst_of(int amount) const {
		for (ParticleBurst* burst : stage->on_overlay<ParticleBurst>()) {
			if (burst->amount() == amount) {
				return true;
			}
		}
		return false;
	}
	void mouse_on(QGraphicsItem* item, QEvent::Type type, Qt::MouseButton button) {
		const QPointF at = item->mapToScene(item->boundingRect().center());
		mouse(type, at, type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : button,
		      type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
	}
};

TEST_F(EffectsTest, AStampShowsTheNewestFourOfTheStackWithTheirValues) {
	auto done = start([d = director, e = stack_event(Events::PENALTY_STACKED, {"2H", "2S", "3C", "JOK1", "2D", "3H"},
	                                                 {2, 2, 3, 5, 2, 3}, 17, 1)] { return stamp(d, e); });
	step(32);
	auto stamps = stage->on_overlay<PenaltyStamp>();
	ASSERT_EQ(stamps.size(), 1u);
	PenaltyStamp* chip = stamps[0];
	EXPECT_EQ(face_codes(chip), std::vector<QString>({"3C", "JOK1", "2D", "3H"}));
	const std::vector<QString> texts = label_texts(chip);
	for (const char* expected : {"+3", "+5", "+2", "+3"}) {
		EXPECT_NE(std::find(texts.begin(), texts.end(), QString(expected)), texts.end()) << expected;
	}
	const QString route = QString::fromStdString(Strings::text(fx_keys::PENALTY_TARGET, {17, "Seat 1"}));
	EXPECT_NE(std::find(texts.begin(), texts.end(), route), texts.end());
	// Violet for a stack with a joker, turned -7 degrees for a stacked penalty.
	EXPECT_EQ(chip->style().fill, QColor("#7b2ff7"));
	EXPECT_NEAR(chip->angle(), -7 * M_PI / 180, 1e-9);
	run_out(done);
}

TEST_F(EffectsTest, ABigStampFlashesAndSpraysAndAJokerShakesHarder) {
	struct Row {
		const char* name;
		std::vector<std::string> cards;
		int total;
		bool spray;
		double shake;
	};
	const std::vector<Row> rows = {
		{"nine", {"3H", "3S", "3D"}, 9, false, 1.8},
		{"ten", {"2H", "3S", "JOK1"}, 10, true, 3.5},
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.name);
		fresh_stage();
		const Json e = stack_event(Events::PENALTY_FORWARDED, row.cards, {3, 3, 3}, row.total, 2);
		auto done = start([d = director, e] { return stamp(d, e); });
		double widest = 0;
		bool sprayed = false;
		int washes = 0;
		while (!*done) {
			step(16);
			widest = std::max(widest, std::abs(stage->root->pos().x()));
			sprayed = sprayed || burst_of(std::clamp(row.total * 10, 30, 120));
			washes = std::max(washes, stage->overlay_count() - static_cast<int>(stage->on_overlay<PenaltyStamp>().size()) -
			                              static_cast<int>(stage->on_overlay<ParticleBurst>().size()) -
			                              static_cast<int>(stage->on_overlay<CardView>().size()));
		}
		EXPECT_EQ(sprayed, row.spray);
		EXPECT_EQ(washes > 0, row.spray);
		EXPECT_NEAR(widest, row.shake, 0.3);
	}
}

TEST_F(EffectsTest, AStampNearTheLeftEdgeIsPulledInButNotUpOrDown) {
	struct LeftStage : EffectsStage {
		using EffectsStage::EffectsStage;
		QPointF pile_center() const override { return {20, 40}; }
	};
	stage = std::make_unique<LeftStage>(*scene);
	director = new AnimationDirector(stage.get());
	stage->director = director;
	const Json e = stack_event(Events::PENALTY_STACKED, {"2H"}, {2}, 2, 1);
	auto done = start([d = director, e] { return stamp(d, e); });
	step(32);
	PenaltyStamp* chip = stage->on_overlay<PenaltyStamp>().at(0);
	EXPECT_DOUBLE_EQ(chip->pos().x(), 8.0);
	EXPECT_DOUBLE_EQ(chip->pos().y(), 40 - chip->size().height() * 0.5);
	run_out(done);
}

TEST_F(EffectsTest, AStampLeavesAGlowingCardThatPingsItsTargetUntilServed) {
	const Json e = stack_event(Events::PENALTY_STACKED, {"2H", "2S"}, {2, 2}, 4, 1);
	auto done = start([d = director, e] { return stamp(d, e); });
	const std::int64_t took = run_out(done);
	// The stamp's 0.64 s, then the pending card's hold of 0.08 s (and the one frame of layout).
	EXPECT_NEAR(took, 16 + 640 + 80, 40);
	QPointer<CardView> pending = director->_pending_penalty_card;
	ASSERT_TRUE(pending);
	EXPECT_EQ(pending->code(), "2S");
	EXPECT_EQ(pending->rim(), QColor("#f5c518"));
	EXPECT_EQ(director->_pending_penalty_target, 1);
	EXPECT_EQ(pending->mapToParent(pending->pivot()), EffectsStage::PILE);
	// Every 2.4 s a gold diamond flies from the pile to the seat.
	const auto diamonds = [&] { return static_cast<int>(stage->on_overlay<ColorRect>().size()); };
	step(2300);
	EXPECT_EQ(diamonds(), 0);
	step(200);
	ASSERT_EQ(diamonds(), 1);
	step(400);
	ColorRect* ping = stage->on_overlay<ColorRect>().at(0);
	EXPECT_NEAR(ping->mapToParent(ping->pivot()).x(), EffectsStage::seat_point(1).x(), 1.0);
	step(300);
	EXPECT_EQ(diamonds(), 0);
	EXPECT_TRUE(pending);  // it glows on while it waits

	// Served: the glowing card is billed to the eater before the pickup flies.
	auto served = play(Json::array({event(Events::PENALTY_SERVED, {{"player", 1}, {"count", 4}, {"cards", {"2H", "2S"}}})}));
	flush();
	EXPECT_FALSE(pending);
	EXPECT_FALSE(director->_pending_penalty_card);
	EXPECT_EQ(director->_pending_penalty_target, -1);
	// The bill is the one card at the penalty card's drawing order; the pickup's four backs are on
	// the overlay too, still waiting at the deck, unseen, for their start.
	std::vector<CardView*> bills;
	int waiting_backs = 0;
	for (CardView* card : stage->on_overlay<CardView>()) {
		if (card->zValue() == 1700) {
			bills.push_back(card);
		} else if (card->opacity() == 0.0) {
			++waiting_backs;
		}
	}
	ASSERT_EQ(bills.size(), 1u);
	EXPECT_EQ(bills[0]->code(), "2S");
	EXPECT_EQ(bills[0]->opacity(), 1.0);
	EXPECT_EQ(waiting_backs, 4);
	// It swells, then flies to the eater's fan shrinking and fading, and is gone before the
	// pickup has landed.
	QPointer<CardView> bill = bills[0];
	step(16 * 27);
	EXPECT_FALSE(bill);
	run_out(served);
	// Then the receipt beside the eater.
	ASSERT_EQ(stage->on_overlay<PenaltyReceipt>().size(), 1u);
	EXPECT_EQ(stage->on_overlay<PenaltyReceipt>()[0]->pos(), EffectsStage::receipt_corner(1));
	step(3000);
	EXPECT_TRUE(stage->on_overlay<ColorRect>().empty());
}

// The pending card swells by 6 % and warms from (1, 0.9, 0.55) to (1.35, 1.2, 0.9) and back every
// 1.5 s. It does so in steps too small to see, swell and warmth together, so that many frames
// change nothing (and draw nothing); the range and the beat stay those of the smooth pulse.
TEST_F(EffectsTest, ThePendingCardGlowsInUnseenStepsOnItsBeat) {
	director->_show_pending_penalty_card("2C", 1);
	QPointer<CardView> card = director->_pending_penalty_card;
	ASSERT_TRUE(card);
	const QRectF bounds = card->boundingRect();
	double reach = 0.0;
	for (const QPointF corner : {bounds.topLeft(), bounds.topRight(), bounds.bottomLeft(), bounds.bottomRight()}) {
		reach = std::max(reach, QLineF(card->pivot(), corner).length());
	}
	const QVector3D cool(1.0f, 0.9f, 0.55f);
	const QVector3D warm(1.35f, 1.2f, 0.9f);
	double scale = card->scale_xy().x();
	QVector3D tint = TintEffect::tint_of(card);
	EXPECT_DOUBLE_EQ(scale, 1.0);
	EXPECT_NEAR(tint.x(), cool.x(), 1e-6);
	double largest = scale;
	std::int64_t peak_at = 0;
	int held = 0;
	int frames = 0;
	for (std::int64_t t = 16; t <= 3000; t += 16, ++frames) {
		SCOPED_TRACE(t);
		step(16);
		ASSERT_TRUE(card);
		const double next_scale = card->scale_xy().x();
		const QVector3D next_tint = TintEffect::tint_of(card);
		EXPECT_DOUBLE_EQ(card->scale_xy().y(), next_scale);
		EXPECT_GE(next_scale, 1.0 - 1e-9);
		EXPECT_LE(next_scale, 1.06 + 1e-9);
		// A step moves the farthest corner by a fraction of a unit and the tint by about one of
		// the steps it is drawn in.
		EXPECT_LE(std::abs(next_scale - scale) * reach, 0.35 + 1e-9);
		const QVector3D moved = next_tint - tint;
		EXPECT_LE(std::max({std::abs(moved.x()), std::abs(moved.y()), std::abs(moved.z())}),
		          1.0f / TintEffect::STEPS + 1e-4f);
		// Swell and warmth move together.
		const double share = (next_scale - 1.0) / 0.06;
		const QVector3D expected = cool + (warm - cool) * static_cast<float>(share);
		EXPECT_NEAR(next_tint.x(), expected.x(), 1e-4);
		EXPECT_NEAR(next_tint.z(), expected.z(), 1e-4);
		held += next_scale == scale && next_tint == tint;
		if (next_scale > largest) {
			largest = next_scale;
			peak_at = t;
		}
		scale = next_scale;
		tint = next_tint;
	}
	EXPECT_NEAR(largest, 1.06, 1e-9) << "the swell keeps its range";
	EXPECT_NEAR(static_cast<double>(peak_at), 750.0, 100.0) << "and its beat";
	EXPECT_GT(held, frames / 3) << "many frames hold the last step";
	EXPECT_NEAR(scale, 1.0, 0.005) << "two beats end where they began";
}

TEST_F(EffectsTest, WithTheAnimationsOffThePendingCardWaitsWithoutPinging) {
	director->_show_pending_penalty_card("2C", 1);
	QPointer<CardView> pending = director->_pending_penalty_card;
	const auto diamonds = [&] { return stage->on_overlay<ColorRect>().size(); };
	director->speed_scale = 0.0;
	for (int i = 0; i < 6; ++i) {
		step(1000);
		EXPECT_EQ(diamonds(), 0u);
	}
	EXPECT_TRUE(pending);
	// It waits at the plain interval while off, so the pings resume within one once it is on again.
	director->speed_scale = 1.0;
	bool pinged = false;
	for (int t = 0; t < 2 * 2400 && !pinged; t += 16) {
		step(16);
		pinged = diamonds() > 0;
	}
	EXPECT_TRUE(pinged);
	// Freed, it pings no more.
	director->_clear_pending_penalty_card();
	step(5000);
	EXPECT_EQ(diamonds(), 0u);
}

// Which events take the pending card (aimed at seat 2) and seat 2's receipt off the table, with
// the animations on and after they were turned off mid-round.
TEST_F(EffectsTest, ThePendingCardAndReceiptsGoWithTheEventsThatRetireThem) {
	struct Row {
		const char* name;
		Json event;
		bool pending_goes;
		bool receipt_goes;
	};
	const std::vector<Row> rows = {
		{"a block", event(Events::PENALTY_BLOCKED, {{"player", 2}}), true, false},
		{"a deal", event(Events::CARDS_DEALT, {{"players", 0}, {"hand_size", 0}}), true, true},
		{"a won round", event(Events::ROUND_WON, {{"player", 1}}), true, true},
		{"a play by the target", event(Events::CARD_PLAYED, {{"player", 2}, {"cards", {"5C"}}}), true, true},
		{"a play by another seat", event(Events::CARD_PLAYED, {{"player", 1}, {"cards", {"5C"}}}), false, false},
	};
	const Json served = event(Events::PENALTY_SERVED, {{"player", 2}, {"count", 2}, {"cards", {"2H"}}});
	for (const double speed : {1.0, 0.0}) {
		for (const Row& row : rows) {
			SCOPED_TRACE(std::string(row.name) + " at speed " + std::to_string(speed));
			fresh_stage();
			run_out(start([d = director, served] { return badge(d, served); }));
			QPointer<PenaltyReceipt> receipt = stage->on_overlay<PenaltyReceipt>().at(0);
			director->_show_pending_penalty_card("2C", 2);
			QPointer<CardView> pending = director->_pending_penalty_card;
			ASSERT_TRUE(pending);
			director->speed_scale = speed;
			auto done = play(Json::array({row.event}));
			flush();
			EXPECT_EQ(!pending, row.pending_goes);
			EXPECT_EQ(director->_pending_penalty_target, row.pending_goes ? -1 : 2);
			EXPECT_EQ(director->_penalty_badges.count(2), row.receipt_goes ? 0u : 1u);
			run_out(done);
			step(400);
			EXPECT_EQ(!receipt, row.receipt_goes);
			// Retiring is not serving: nothing is billed.
			for (CardView* card : stage->on_overlay<CardView>()) {
				EXPECT_NE(card->zValue(), 1700);
			}
		}
	}
}

TEST_F(EffectsTest, AReceiptShowsTheFirstFourOfTheStackAndGoesOnALeftPressOnly) {
	const Json e = event(Events::PENALTY_SERVED, {{"player", 2},
	                                              {"count", 12},
	                                              {"cards", {"2H", "2S", "3C", "JOK1", "2D", "3H"}}});
	auto done = start([d = director, e] { return badge(d, e); });
	const std::int64_t took = run_out(done);
	EXPECT_NEAR(took, 16 + 320, 40);
	auto receipts = stage->on_overlay<PenaltyReceipt>();
	ASSERT_EQ(receipts.size(), 1u);
	QPointer<PenaltyReceipt> chip = receipts[0];
	EXPECT_EQ(face_codes(chip), std::vector<QString>({"2H", "2S", "3C", "JOK1"}));
	EXPECT_EQ(label_texts(chip), std::vector<QString>({"+12"}));
	EXPECT_EQ(chip->style().fill, QColor("#392b51"));
	EXPECT_EQ(chip->scale_xy(), QPointF(1, 1));
	EXPECT_EQ(chip->opacity(), 1.0);

	// Moving over it, a right press and a release leave it in place.
	mouse_on(chip, QEvent::GraphicsSceneMouseMove, Qt::NoButton);
	mouse_on(chip, QEvent::GraphicsSceneMousePress, Qt::RightButton);
	mouse_on(chip, QEvent::GraphicsSceneMouseRelease, Qt::RightButton);
	step(400);
	ASSERT_TRUE(chip);
	EXPECT_EQ(director->_penalty_badges.count(2), 1u);
	// A left press takes it away: at once it takes no more input, then it fades and goes.
	mouse_on(chip, QEvent::GraphicsSceneMousePress, Qt::LeftButton);
	EXPECT_EQ(director->_penalty_badges.count(2), 0u);
	ASSERT_TRUE(chip);
	EXPECT_EQ(chip->pointer_mode(), KitItem::PointerMode::IGNORE);
	EXPECT_EQ(chip->acceptedMouseButtons(), Qt::NoButton);
	step(400);
	EXPECT_FALSE(chip);
}

TEST_F(EffectsTest, ATapOnAReplacedReceiptDoesNothing) {
	const Json first = event(Events::PENALTY_SERVED, {{"player", 1}, {"count", 2}, {"cards", {"2H"}}});
	const Json second = event(Events::PENALTY_SERVED, {{"player", 1}, {"count", 3}, {"cards", {"3H"}}});
	run_out(start([d = director, first] { return badge(d, first); }));
	QPointer<PenaltyReceipt> old_chip = stage->on_overlay<PenaltyReceipt>().at(0);
	run_out(start([d = director, second] { return badge(d, second); }));
	ASSERT_EQ(director->_penalty_badges.count(1), 1u);
	QGraphicsObject* current = director->_penalty_badges[1];
	ASSERT_NE(current, old_chip.data());
	// The old chip is on its way out; a tap on it (were it still to take one) leaves the new one.
	if (old_chip && old_chip->on_tap) {
		old_chip->on_tap();
	}
	EXPECT_EQ(director->_penalty_badges[1].data(), current);
	step(400);
	EXPECT_FALSE(old_chip);
	EXPECT_EQ(stage->on_overlay<PenaltyReceipt>().size(), 1u);
}

TEST_F(EffectsTest, ADryPenaltyBillsThePendingCardAndStickersButShowsNoPickupOrReceipt) {
	director->_show_pending_penalty_card("2C", 0);
	auto done = play(Json::array({event(Events::PENALTY_SERVED, {{"player", 0}, {"count", 0}, {"cards", {"2C"}}})}));
	step(16);
	EXPECT_TRUE(stage->on_overlay<DrawCounter>().empty());
	// The billed card is on its way to the hand; a sticker rises over the seat.
	EXPECT_EQ(stage->on_overlay<CardView>().size(), 1u);
	run_out(done);
	step(32);
	EXPECT_EQ(stage->on_overlay<Sticker>().size(), 1u);
	EXPECT_EQ(stage->on_overlay<Sticker>()[0]->text(), QString::fromStdString(Strings::text(fx_keys::STICKER_EAT)));
	EXPECT_TRUE(stage->on_overlay<PenaltyReceipt>().empty());
	step(2000);
	EXPECT_EQ(stage->overlay_count(), 0);
}

TEST_F(EffectsTest, ADemandGrowsAGhostOnThePileAfterTheGoldWash) {
	auto done = play(Json::array({event(Events::SUIT_DEMANDED, {{"player", 0}, {"suit", "H"}})}));
	// The gold wash first (0.42 s), then the ghost grows from 0.4 of its size over 0.4 s.
	step(440);
	auto ghosts = stage->on_overlay<CardView>();
	ASSERT_EQ(ghosts.size(), 1u);
	QPointer<CardView> ghost = ghosts[0];
	EXPECT_TRUE(ghost->is_ghost());
	EXPECT_LT(ghost->scale_xy().x(), 0.9);
	EXPECT_EQ(ghost->mapToParent(ghost->pivot()), EffectsStage::PILE);
	const std::int64_t took = run_out(done);
	EXPECT_NEAR(440 + took, 820, 40);
	step(16);
	EXPECT_FALSE(ghost);

	// A stage that has no ghost to give shows the wash alone.
	stage->gives_demand_ghost = false;
	auto plain = play(Json::array({event(Events::CARD_DEMANDED, {{"player", 0}, {"card", "7S"}})}));
	step(440);
	EXPECT_TRUE(stage->on_overlay<CardView>().empty());
	EXPECT_NEAR(440 + run_out(plain), 440, 20);
}

TEST_F(EffectsTest, StickersRiseOverTheirSeatAndNeedASeatAndAText) {
	struct Row {
		const char* name;
		int seat;
		std::string_view key;
		bool shown;
	};
	const std::vector<Row> rows = {
		{"a skip", 2, fx_keys::STICKER_SKIPPED, true},
		{"no player", -1, fx_keys::STICKER_SKIPPED, false},
		{"a key without a text", 1, "sticker.nothing_here", false},
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.name);
		director->_sticker(row.seat, row.key);
		step(16);
		auto stickers = stage->on_overlay<Sticker>();
		ASSERT_EQ(stickers.size(), row.shown ? 1u : 0u);
		if (!row.shown) {
			continue;
		}
		QPointer<Sticker> sticker = stickers[0];
		const QPointF start = sticker->mapToParent(sticker->pivot());
		EXPECT_EQ(start, EffectsStage::seat_point(row.seat));
		EXPECT_EQ(sticker->scale_xy(), QPointF(0.5, 0.5));
		step(1120);
		EXPECT_NEAR(sticker->mapToParent(sticker->pivot()).y(), start.y() - 42, 0.5);
		EXPECT_EQ(sticker->scale_xy(), QPointF(1, 1));
		step(320);
		EXPECT_FALSE(sticker);
	}
}

TEST_F(EffectsTest, AJackSkipStreaksAndStickersWithoutHoldingTheBatch) {
	auto done = play(Json::array({event(Events::PLAYER_SKIPPED, {{"player", 1}})}));
	flush();
	EXPECT_TRUE(*done);
	auto streaks = stage->on_overlay<ParticleBurst>();
	ASSERT_EQ(streaks.size(), 1u);
	EXPECT_EQ(streaks[0]->config().direction, QPointF(1, 0));
	EXPECT_EQ(streaks[0]->pos(), EffectsStage::seat_point(1));
	step(16);
	ASSERT_EQ(stage->on_overlay<Sticker>().size(), 1u);
	EXPECT_EQ(stage->on_overlay<Sticker>()[0]->text(), QString::fromStdString(Strings::text(fx_keys::STICKER_SKIPPED)));
}

TEST_F(EffectsTest, AReversalSwirlsTheWayTheTableNowTurns) {
	for (int direction : {1, -1}) {
		auto done = play(Json::array({event(Events::DIRECTION_REVERSED, {{"player", 0}, {"direction", direction}})}));
		flush();
		ParticleBurst* swirl = nullptr;
		for (ParticleBurst* burst : stage->on_overlay<ParticleBurst>()) {
			if (burst->amount() == 22 && burst->is_emitting()) {
				swirl = burst;
			}
		}
		ASSERT_NE(swirl, nullptr);
		EXPECT_EQ(swirl->pos(), EffectsStage::DIAL);
		EXPECT_EQ(swirl->config().orbit.lo > 0, direction > 0);
		step(1200);
	}
}

TEST_F(EffectsTest, ACalloutPopsHoldsAndFadesInAboutOneAndAQuarterSeconds) {
	QCoro::Task<> (*call)(QPointer<AnimationDirector>, Json) = [](QPointer<AnimationDirector> d, Json e) -> QCoro::Task<> {
		if (d) {
			co_await d->_callout(e, fx_keys::CALLOUT_CAUGHT);
		}
	};
	const Json e = event(Events::KADI_CAUGHT, {{"player", 1}});
	auto done = start([d = director, e, call] { return call(d, e); });
	flush();
	auto banners = stage->on_overlay<KitItem>();
	QGraphicsObject* banner = nullptr;
	for (KitItem* item : banners) {
		if (item->objectName() == QString::fromUtf8(fx_keys::CALLOUT_CAUGHT.data())) {
			banner = item;
		}
	}
	ASSERT_NE(banner, nullptr);
	EXPECT_EQ(banner->mapToParent(banner->boundingRect().center()), QPointF(360, 550));
	EXPECT_DOUBLE_EQ(banner->scale(), 0.94);
	EXPECT_EQ(banner->acceptedMouseButtons(), Qt::NoButton);
	step(600);
	EXPECT_DOUBLE_EQ(banner->scale(), 1.0);
	EXPECT_DOUBLE_EQ(banner->opacity(), 1.0);
	const std::int64_t took = run_out(done);
	EXPECT_NEAR(600 + took, 1260, 40);
	step(16);
	EXPECT_EQ(stage->overlay_count(), 0);
}

TEST_F(EffectsTest, AWonRoundThrowsConfettiAndCannonsAndStarsAtTheWinner) {
	// Together the bursts ask for more than the particle budget: the winner's stars and the
	// confetti come whole, the cannons share what is left.
	struct Row {
		const char* name;
		int winner;
		bool stars;
	};
	for (const Row& row : {Row{"a winner", 2, true}, Row{"no winner", -1, false}}) {
		SCOPED_TRACE(row.name);
		fresh_stage();
		auto done = play(Json::array({event(Events::ROUND_WON, {{"player", row.winner}})}));
		flush();
		const auto burst_at = [&](QPointF where) -> ParticleBurst* {
			for (ParticleBurst* burst : stage->on_overlay<ParticleBurst>()) {
				if (burst->pos() == where) {
					return burst;
				}
			}
			return nullptr;
		};
		ParticleBurst* stars = burst_at(EffectsStage::seat_point(2));
		ASSERT_EQ(stars != nullptr, row.stars);
		if (stars != nullptr) {
			EXPECT_EQ(stars->amount(), 36);
		}
		// The confetti across the top, as wide as the table.
		ParticleBurst* confetti = burst_at(QPointF(360, -20));
		ASSERT_NE(confetti, nullptr);
		EXPECT_EQ(confetti->amount(), 160);
		EXPECT_DOUBLE_EQ(confetti->config().half_extents.width(), 360.0);
		// A cannon from just outside each edge, aimed inward.
		ParticleBurst* left = burst_at(QPointF(-10, 40));
		ParticleBurst* right = burst_at(QPointF(730, 40));
		ASSERT_TRUE(left != nullptr && right != nullptr);
		EXPECT_GT(left->config().direction.x(), 0);
		EXPECT_LT(right->config().direction.x(), 0);
		for (ParticleBurst* cannon : {left, right}) {
			EXPECT_GE(cannon->amount(), ParticleBudget::MIN_CUT);
			EXPECT_LE(cannon->amount(), 70);
		}
		EXPECT_LE(director->particle_load(), ParticleBudget::BUDGET);
		run_out(done);
		step(3000);
		EXPECT_EQ(stage->overlay_count(), 0);
		EXPECT_EQ(director->particle_load(), 0);
	}
}

TEST_F(EffectsTest, AtSpeedZeroNoCueShowsAndNothingWaits) {
	director->speed_scale = 0.0;
	const Json e = stack_event(Events::PENALTY_STACKED, {"2H"}, {2}, 12, 1);
	auto done = start([d = director, e] { return stamp(d, e); });
	flush();
	EXPECT_TRUE(*done);
	director->_sticker(1, fx_keys::STICKER_EAT);
	director->_celebrate(1);
	flush();
	EXPECT_EQ(stage->overlay_count(), 0);
	EXPECT_FALSE(director->_pending_penalty_card);
}

// Cues whose scene or stage goes away mid-motion end quietly, and nothing outlives its scene.
TEST_F(EffectsTest, CuesFreedMidMotionEndQuietly) {
	struct Row {
		const char* name;
		Json events;
		int at_ms;
		bool free_stage;
	};
	const Json stacked = stack_event(Events::PENALTY_STACKED, {"2H", "JOK1"}, {2, 5}, 12, 1);
	const std::vector<Row> rows = {
		{"stamp, scene", Json::array({stacked}), 200, false},
		{"pending card, scene", Json::array({stacked}), 900, false},
		{"receipt, stage", Json::array({stacked, event(Events::PENALTY_SERVED, {{"player", 1}, {"count", 7}, {"cards", {"2H", "JOK1"}}})}), 2300, true},
		{"callout, scene", Json::array({event(Events::KADI_CAUGHT, {{"player", 1}})}), 400, false},
		{"celebration, stage", Json::array({event(Events::ROUND_WON, {{"player", 1}})}), 500, true},
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.name);
		fresh_stage(true);
		auto done = play(row.events);
		step(row.at_ms);
		if (row.free_stage) {
			stage.reset();
			EXPECT_FALSE(director);
		} else {
			scene.reset();
		}
		run_out(done, 5000);
		EXPECT_TRUE(*done);
		step(3000);
	}
}

}  // namespace
}  // namespace kadi

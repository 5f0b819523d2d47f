// The director's frame on a small stage of its own: the batch loop and its checks, what each event
// sounds and vibrates, washes, the shake and the particle budget, all on the manual clock.
#include "fx/animation_director.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/sounds.h"
#include "fx/haptics.h"
#include "fx/particles.h"
#include "game/ui/kit_item.h"
#include "game/ui_fixture.h"
#include "game/widgets/card_view.h"

namespace kadi {
namespace {

using kadi_test::UiTest;

// A stage with fixed points and nothing to hide or reveal; it records the hand-offs it is asked.
class FakeStage : public QObject, public AnimationStage {
public:
	// The overlay is a child of root, so it moves along when the root is shaken, and deleting root
	// deletes it with everything shown on it.
	explicit FakeStage(QGraphicsScene& scene) {
		root = new KitItem;
		scene.addItem(root);
		root->set_size(QSizeF(720, 1100));
		overlay_item = new KitItem(root);
		overlay_item->set_size(QSizeF(720, 1100));
	}
	~FakeStage() override {
		// The director goes first, while the root, the overlay and this stage's overrides still
		// exist for it to use. If it is already gone the QPointer holds null, and deleting null
		// does nothing.
		delete director_ptr.data();
		delete root;
	}

	QObject* stage_object() override { return this; }
	// A test can detach the stage by clearing the flag, without tearing anything down. Taking root
	// out of its scene counts as detached as well.
	bool is_attached() const override { return attached && root->scene() != nullptr; }
	QGraphicsObject* shake_item() override { return root; }
	QGraphicsObject* overlay() override { return overlay_item; }
	QSizeF overlay_size() const override { return overlay_item->size(); }
	double ui_scale() const override { return 1.0; }
	// The expected pulses in DirectorBuzz depend on this: an event about player 0 is about the
	// person holding the device.
	int local_seat() const override { return 0; }
	QPointF deck_center() const override { return {300, 500}; }
	QPointF pile_center() const override { return {420, 500}; }
	// Seat 0 sits at the bottom and the rest in a row along the top, 200 apart: seat 1 at x = 320,
	// seat 2 at x = 520.
	QPointF seat_center(int seat) const override { return seat == 0 ? QPointF(360, 900) : QPointF(120 + 200 * seat, 120); }
	QPointF seat_fan_point(int seat) const override { return seat_center(seat); }
	QPointF draw_receiver_center(int seat) const override { return seat_center(seat); }
	QPointF direction_point() const override { return {360, 620}; }
	QPointF penalty_receipt_position(int seat, QSizeF) const override { return seat_center(seat); }
	std::unique_ptr<CardView> make_ghost_back() override { return card(CardView::face_down()); }
	std::unique_ptr<CardView> make_deal_ghost(int) override { return card(CardView::face_down()); }
	using AnimationStage::make_ghost_face;
	// Overriding one overload would hide the others of that name, which is why the
	// using-declaration stands above it.
	std::unique_ptr<CardView> make_ghost_face(const QString& code, QSizeF size) override {
		return card(new CardView(code, size));
	}
	std::unique_ptr<CardView> make_demand_ghost(const Json&) override {
		return card(CardView::suit_ghost("H", CardView::ink_for_suit("H")));
	}
	std::unique_ptr<QGraphicsObject> make_callout(const QString&, const Json&) override {
		auto banner = std::make_unique<KitItem>();
		banner->set_size(QSizeF(200, 60));
		return banner;
	}
	// The key itself serves as the text. Its length is passed along because a string_view need not
	// end in a null character.
	QString callout_text(std::string_view key, const Json&) const override { return QString::fromUtf8(key.data(), key.size()); }
	QString penalty_target_name(int) const override { return "X"; }
	StagePose take_play_pose(int seat, const QString&) override { return {seat_center(seat), 0.0}; }
	void hand_released(int, const std::vector<QString>&) override {}
	void seat_count_step(int seat, int delta) override { steps.emplace_back(seat, delta); }
	std::vector<StageSlot> open_arrivals(int, int) override { return {}; }
	void land_arrival(const QString&) override {}
	void pile_landed(const std::vector<QString>&, int) override {}

	// Takes ownership of the raw view. Ghosts are disabled so that they take no mouse input, and
	// the minimum size is pinned to the card's own size because no layout does it here.
	static std::unique_ptr<CardView> card(CardView* view) {
		view->setEnabled(false);
		view->set_minimum_size(view->card_size());
		return std::unique_ptr<CardView>(view);
	}

	KitItem* root = nullptr;
	KitItem* overlay_item = nullptr;
	bool attached = true;
	std::vector<std::pair<int, int>> steps;
	QPointer<AnimationDirector> director_ptr;
};

// What sounded and what was felt, with the clock time of each.
struct Heard {
	std::int64_t at_ms;
	std::string sample;
	bool operator==(const Heard&) const = default;
};

// Writes into a vector owned by the fixture, not by itself, so what was heard can still be read
// after the stage has been torn down.
class RecordingOutput final : public SoundOutput {
public:
	explicit RecordingOutput(std::vector<Heard>& heard) : _heard(heard) {}
	void start(int, const std::filesystem::path& file) override {
		// The stem drops the folder and the extension, so tests compare bare sample names whatever
		// the audio format.
		_heard.push_back({monotonic_ms(), file.stem().string()});
	}
	void set_gain(double) override {}

private:
	std::vector<Heard>& _heard;
};

class FeltSink final : public HapticSink {
public:
	// Each entry holds the clock time first and the length of the pulse second, both in
	// milliseconds. The strength is not recorded.
	void vibrate(int duration_ms, double) override { felt.push_back({monotonic_ms(), duration_ms}); }
	std::vector<std::pair<std::int64_t, int>> felt;
};

// Takes the payload by value and adds the type to that copy. A type already in the payload would
// be overwritten.
Json event(std::string_view type, Json payload = Json::object()) {
	payload[std::string(Events::KEY_TYPE)] = std::string(type);
	return payload;
}

class DirectorTest : public UiTest {
protected:
	void SetUp() override {
		UiTest::SetUp();
		// The player's setting must be on before the pulses are tested; the director's own switch
		// is tested separately.
		SettingsStore::data()["haptics"] = true;
		Haptics::reset();
		Haptics::set_sink(&sink);
		stage = std::make_unique<FakeStage>(*scene);
		director = new AnimationDirector(stage.get());
		// The stage deletes the director through this pointer, so leaving it unset would keep the
		// director alive past its stage.
		stage->director_ptr = director;
		sounds = new Sounds(std::make_unique<RecordingOutput>(heard), stage.get());
		director->sounds = sounds;
	}
	void TearDown() override {
		// The stage goes first, taking the director with it, while the sink is still installed.
		// The sink is a member of this fixture, so it has to be unregistered before the fixture is
		// destroyed.
		stage.reset();
		Haptics::set_sink(nullptr);
		Haptics::reset();
		UiTest::TearDown();
	}

	// Starts a batch; the flag turns true when play returns.
	std::shared_ptr<bool> start(Json events) {
		// The flag is shared because the coroutine can still be suspended after start() has
		// returned, and may finish after the director is gone.
		auto done = std::make_shared<bool>(false);
		// The lambda captures nothing and gets everything as parameters. Parameters are copied or
		// moved into the coroutine frame, whereas captures would live in this temporary closure,
		// which is destroyed at the end of the statement while the batch may still be waiting.
		[](QPointer<AnimationDirector> d, Json batch, std::shared_ptr<bool> flag) -> QCoro::Task<> {
			if (d) {
				co_await d->play(std::move(batch));
			}
			*flag = true;
		}(director, std::move(events), done);
		return done;
	}
	// Steps until the batch is over (or the limit passes); the time it took.
	std::int64_t run_out(const std::shared_ptr<bool>& done, std::int64_t limit_ms = 20000) {
		// The clock moves in frames of 16 ms, so a measured time can overshoot the nominal one,
		// and the tests allow for it. The limit keeps a stuck batch from looping forever; reaching
		// it is not reported here, so callers check the flag themselves.
		const std::int64_t begun = monotonic_ms();
		while (!*done && monotonic_ms() - begun < limit_ms) {
			step(16);
		}
		return monotonic_ms() - begun;
	}
	std::vector<std::string> samples() const {
		std::vector<std::string> out;
		for (const Heard& h : heard) {
			out.push_back(h.sample);
		}
		return out;
	}
	// Counts direct children of any kind: pending cards, receipts, washes and bursts alike. Tests
	// that expect an exact number must know everything that is on the overlay.
	int overlay_children() const { return static_cast<int>(stage->overlay_item->childItems().size()); }

	FeltSink sink;
	std::vector<Heard> heard;
	std::unique_ptr<FakeStage> stage;
	QPointer<AnimationDirector> director;
	QPointer<Sounds> sounds;
};

TEST_F(DirectorTest, AtSpeedZeroABatchPassesAtOnceInSilence) {
	director->speed_scale = 0.0;
	auto done = start(Json::array({event(Events::KADI_CAUGHT, {{"player", 1}}), event(Events::QUESTION_ASKED),
	                               event(Events::ROUND_WON, {{"player", 0}})}));
	// The flag is already true before the clock has moved. The step that follows gives anything
	// scheduled for later time to show up.
	EXPECT_TRUE(*done);
	step(2000);
	EXPECT_TRUE(heard.empty());
	EXPECT_TRUE(sink.felt.empty());
	EXPECT_EQ(overlay_children(), 0);
}

TEST_F(DirectorTest, AtSpeedZeroTheBatchStillRetiresThePendingCardAndReceipts) {
	// A receipt for seat 1 and a pending card aimed at it, both on the overlay.
	director->_show_pending_penalty_card("2H", 1);
	director->_penalty_badge(event(Events::PENALTY_SERVED, {{"player", 1}, {"count", 2}, {"cards", {"2S"}}}));
	step(600);
	// This must hold before the speed is turned off, or the later check for an empty overlay would
	// prove nothing.
	ASSERT_EQ(overlay_children(), 2);
	director->speed_scale = 0.0;
	// The target plays out of the chain: its receipt and the card pointing at it go.
	auto done = start(Json::array({event(Events::CARD_PLAYED, {{"player", 1}, {"cards", {"5H"}}})}));
	EXPECT_TRUE(*done);
	flush();
	EXPECT_EQ(overlay_children(), 0);

	// Served while off: the pending card goes at once instead of flying off as a bill, and no
	// receipt is left in its place.
	director->_show_pending_penalty_card("2H", 2);
	ASSERT_EQ(overlay_children(), 1);
	auto served = start(Json::array({event(Events::PENALTY_SERVED, {{"player", 2}, {"count", 2}, {"cards", {"2S"}}})}));
	EXPECT_TRUE(*served);
	flush();
	EXPECT_EQ(overlay_children(), 0);
	// A target of -1 means that no penalty card is pending. Removing the card without resetting
	// this would leave the director aiming at seat 2.
	EXPECT_EQ(director->_pending_penalty_target, -1);
}

TEST_F(DirectorTest, ABatchPlaysStrictlyInOrderWaitingOnlyWhereItMust) {
	// A call and a skip wait for nothing; the question's wash holds the batch for its rise and
	// fall (0.12 + 0.3 s); the reshuffle sounds only after it.
	auto done = start(Json::array({event(Events::KADI_CALLED, {{"player", 1}}), event(Events::PLAYER_SKIPPED, {{"player", 2}}),
	                               event(Events::QUESTION_ASKED, {{"player", 1}}), event(Events::DECK_RESHUFFLED)}));
	// The batch has already run up to its first wait inside start(), which is why the first three
	// sounds carry exactly this time.
	const std::int64_t begun = monotonic_ms();
	const std::int64_t took = run_out(done);
	ASSERT_TRUE(*done);
	ASSERT_EQ(samples(), (std::vector<std::string>{"kadi", "skip", "question", "shuffle"}));
	EXPECT_EQ(heard[0].at_ms, begun);
	EXPECT_EQ(heard[2].at_ms, begun);
	// The lower bound is the full wash, 120 + 300 ms. The upper one leaves two more frames, since
	// a phase can end only when the clock is stepped.
	EXPECT_GE(heard[3].at_ms - begun, 420);
	EXPECT_LE(heard[3].at_ms - begun, 420 + 2 * 16);
	EXPECT_LE(took, 420 + 3 * 16);
}

TEST_F(DirectorTest, DurationsFollowTheSpeed) {
	for (const auto& [speed, seconds] : std::vector<std::pair<double, double>>{{0.6, 0.18}, {1.0, 0.3}, {1.4, 0.42}}) {
		director->speed_scale = speed;
		// The scale multiplies the seconds, so a larger value means slower: 0.3 s becomes 0.18 s
		// at 0.6 and 0.42 s at 1.4.
		EXPECT_NEAR(director->_duration(director->timing.deal_flight), seconds, 1e-12) << speed;
	}
	// The wash of a question lasts its timing at the speed.
	director->speed_scale = 1.4;
	auto done = start(Json::array({event(Events::QUESTION_ANSWERED)}));
	const std::int64_t took = run_out(done);
	// A wash of 0.42 s at a scale of 1.4 takes 588 ms.
	EXPECT_GE(took, 588);
	EXPECT_LE(took, 588 + 2 * 16);
}

TEST_F(DirectorTest, TurningTheSpeedToZeroStopsTheBatchBeforeTheNextEvent) {
	auto done = start(Json::array({event(Events::QUESTION_ASKED), event(Events::KADI_CALLED, {{"player", 1}}),
	                               event(Events::ROUND_WON, {{"player", 1}})}));
	// After 100 ms the batch is still inside the question's wash, so the change arrives between
	// two events. The question has sounded by then; the call and the win behind it must neither
	// sound nor vibrate, though both would be felt at normal speed.
	step(100);
	director->speed_scale = 0.0;
	run_out(done);
	EXPECT_TRUE(*done);
	EXPECT_EQ(samples(), (std::vector<std::string>{"question"}));
	EXPECT_TRUE(sink.felt.empty());
}

TEST_F(DirectorTest, ATornDownStageEndsTheBatchQuietly) {
	auto done = start(Json::array({event(Events::SUIT_DEMANDED, {{"player", 1}, {"suit", "H"}}),
	                               event(Events::QUESTION_ASKED), event(Events::KADI_CALLED, {{"player", 1}})}));
	step(50);
	// Destroys the director while its play() is suspended in the middle of the batch. The
	// coroutine has to finish and set the flag without the director or the stage, and the later
	// events must stay silent.
	stage.reset();
	EXPECT_TRUE(director.isNull());
	run_out(done, 3000);
	EXPECT_TRUE(*done);
	EXPECT_EQ(samples(), (std::vector<std::string>{"demand"}));
}

TEST_F(DirectorTest, ADetachedStageEndsTheBatchBeforeTheNextEvent) {
	auto done = start(Json::array({event(Events::QUESTION_ASKED), event(Events::KADI_CALLED, {{"player", 1}})}));
	step(50);
	// Unlike a teardown, this leaves the director and the items alive, so the batch has to notice
	// the detached stage by asking it.
	stage->attached = false;
	run_out(done);
	EXPECT_TRUE(*done);
	EXPECT_EQ(samples(), (std::vector<std::string>{"question"}));
}

struct BuzzRow {
	const char* name;
	Json event;
	std::vector<int> felt_ms;  // the lengths of the pulses felt (patterns of the haptics service)
};

// GoogleTest finds this by its name and prints the row's label in failures instead of the contents
// of the struct.
void PrintTo(const BuzzRow& row, std::ostream* out) { *out << row.name; }

// The fixture already derives from a plain test class, so the parameter comes in through the
// separate interface.
class DirectorBuzz : public DirectorTest, public ::testing::WithParamInterface<BuzzRow> {};

TEST_P(DirectorBuzz, VibratesThePatternOfItsEvent) {
	const BuzzRow& row = GetParam();
	auto done = start(Json::array({row.event}));
	run_out(done);
	// A pattern can go on after its batch has ended, as the three pulses of a win may, so the
	// clock runs on before the pulses are collected.
	step(500);
	std::vector<int> lengths;
	for (const auto& [at, ms] : sink.felt) {
		lengths.push_back(ms);
	}
	EXPECT_EQ(lengths, row.felt_ms);
}

// The local seat is 0. Lengths: your_turn 25+25, stacked 25, skipped 14+14, blocked 35, called 40,
// caught 70, win 30+30+90, round_over 40.
INSTANTIATE_TEST_SUITE_P(
    Events, DirectorBuzz,
    ::testing::Values(BuzzRow{"own_turn", event(Events::TURN_CHANGED, {{"player", 0}}), {25, 25}},
                      BuzzRow{"other_turn", event(Events::TURN_CHANGED, {{"player", 1}}), {}},
                      BuzzRow{"stacked_on_me", event(Events::PENALTY_STACKED, {{"player", 1}, {"target", 0}}), {25}},
                      BuzzRow{"forwarded_elsewhere", event(Events::PENALTY_FORWARDED, {{"player", 0}, {"target", 1}}), {}},
                      BuzzRow{"skipped_me", event(Events::PLAYER_SKIPPED, {{"player", 0}}), {14, 14}},
                      BuzzRow{"i_blocked", event(Events::PENALTY_BLOCKED, {{"player", 0}}), {35}},
                      BuzzRow{"other_called", event(Events::KADI_CALLED, {{"player", 2}}), {40}},
                      BuzzRow{"i_called", event(Events::KADI_CALLED, {{"player", 0}}), {}},
                      BuzzRow{"other_caught", event(Events::KADI_CAUGHT, {{"player", 2}, {"catcher", 0}}), {70}},
                      BuzzRow{"me_caught", event(Events::KADI_CAUGHT, {{"player", 0}, {"catcher", 1}}), {70}},
                      BuzzRow{"i_won", event(Events::ROUND_WON, {{"player", 0}}), {30, 30, 90}},
                      BuzzRow{"other_won", event(Events::ROUND_WON, {{"player", 1}}), {40}}),
    [](const auto& info) { return std::string(info.param.name); });

// The setting stays on and the director's switch alone is off. At the default both events would be
// felt, the turn as 25 + 25 and the catch as 70.
TEST_F(DirectorTest, HapticsOffFeelsNothing) {
	director->haptics = false;
	auto done = start(Json::array({event(Events::TURN_CHANGED, {{"player", 0}}), event(Events::KADI_CAUGHT, {{"player", 0}})}));
	run_out(done);
	step(500);
	EXPECT_TRUE(sink.felt.empty());
}

TEST_F(DirectorTest, LandingPulsesFallAtEachCardsLandingAndSlowerInAWinningBatch) {
	// Own plays: one card lands at 0.82 of the flight; a chain's cards 0.11 s apart, at most five.
	struct Row {
		int cards;
		bool winning;
		std::vector<std::int64_t> at_ms;
	};
	// A card touches down at 82 % of its 0.36 s flight, about 295 ms in. A winning play flies 1.5
	// times as long and lands at about 443 ms.
	const double flight = 0.36 * 0.82 * 1000;        // 295.2
	const double slow = 0.36 * 1.5 * 0.82 * 1000;    // 442.8
	// The row of seven cards expects five pulses, the last one 440 ms after the first.
	const std::vector<Row> rows = {
	    {1, false, {std::lround(flight)}},
	    {3, false, {std::lround(flight), std::lround(flight + 110), std::lround(flight + 220)}},
	    {7, false, {std::lround(flight), std::lround(flight + 110), std::lround(flight + 220), std::lround(flight + 330),
	                std::lround(flight + 440)}},
	    {1, true, {std::lround(slow)}},
	};
	for (const Row& row : rows) {
		// The rows share one sink, so the pulses of the previous row must be cleared before the
		// next is measured.
		sink.felt.clear();
		Haptics::reset();
		director->_winning_play = row.winning;
		const std::int64_t begun = monotonic_ms();
		director->_buzz_card_landings(row.cards);
		// Long enough for the latest expected pulse, at about 735 ms, and for any surplus one to
		// appear and fail the count.
		step(1500);
		std::vector<std::int64_t> at;
		for (const auto& [when, ms] : sink.felt) {
			at.push_back(when - begun);
		}
		// An assertion and not an expectation, because the loop below indexes both vectors up to
		// the expected size.
		ASSERT_EQ(at.size(), row.at_ms.size()) << row.cards;
		for (std::size_t i = 0; i < at.size(); ++i) {
			// The clock is stepped a frame at a time.
			EXPECT_NEAR(at[i], row.at_ms[i], 16) << row.cards << " card " << i;
		}
	}
	director->_winning_play = false;
}

TEST_F(DirectorTest, TheShakeReturnsTheStageToRest) {
	director->_stage_shake(3.5);
	// Three frames in, the stage must be off its resting place, which shows that the shake really
	// runs.
	step(16 * 3);
	EXPECT_NE(stage->root->pos(), QPointF(0, 0));
	// A second shake while the first runs replaces it.
	director->_stage_shake(1.8);
	step(1000);
	// The second shake began while the root was displaced. It must still settle at the original
	// position and not at the offset it found.
	EXPECT_EQ(stage->root->pos(), QPointF(0, 0));
}

TEST_F(DirectorTest, AWashCoversTheOverlayAndIsFreedAfterwards) {
	auto done = start(Json::array({event(Events::QUESTION_ASKED)}));
	// Halfway through the 0.12 s rise, so the wash is already visible and cannot have been freed
	// yet.
	step(60);
	// Stops the test if the overlay is empty, since front() on an empty list is undefined.
	ASSERT_EQ(overlay_children(), 1);
	const QGraphicsItem* wash = stage->overlay_item->childItems().front();
	EXPECT_EQ(wash->boundingRect(), QRectF(0, 0, 720, 1100));
	EXPECT_GT(wash->opacity(), 0.0);
	run_out(done);
	flush();
	EXPECT_EQ(overlay_children(), 0);
	// The flash is called directly, outside any batch, so it has to remove its own wash without
	// play() waiting for it.
	director->_red_flash(QColor("#d92b2b"), 0.12);
	step(16 * 5);
	EXPECT_EQ(overlay_children(), 1);
	step(1000);
	EXPECT_EQ(overlay_children(), 0);
}

// The lifetime is in seconds. The default of 1.0 is over well within the 1500 ms that the budget
// test steps after each row.
std::unique_ptr<ParticleBurst> burst_of(int amount, double lifetime = 1.0) {
	ParticleBurst::Config config;
	config.amount = amount;
	config.lifetime = lifetime;
	return std::make_unique<ParticleBurst>(config);
}

TEST_F(DirectorTest, TheBudgetHalvesABurstThatWouldOverflowItOnceAndNeverExceedsIt) {
	struct Row {
		int load;
		int amount;
		int kept;
	};
	// The rows work against a budget of 260. For example 250 + 40 is too much, half of 40 still
	// gives 270, so 10 remain. With 255 + 6 the half would be 3, which is raised to 4 and fits at
	// 259. At 258 there is room for 2, less than the smallest burst, so nothing is added.
	const std::vector<Row> rows = {
	    {0, 40, 40},     // room enough
	    {220, 40, 40},   // exactly full
	    {200, 80, 40},   // halved, and that fits
	    {250, 40, 10},   // halved to 20, then cut to the room left
	    {200, 6, 6},
	    {255, 6, 4},     // halved, never below 4
	    {258, 6, 0},     // no room for even 4: dropped
	};
	for (const Row& row : rows) {
		// The load is a burst already alive.
		if (row.load > 0) {
			director->_burst(burst_of(row.load), QPointF(100, 100));
		}
		// The first burst meets an empty budget and must be taken whole, otherwise the row would
		// test a different load from the one it states.
		ASSERT_EQ(director->particle_load(), row.load);
		director->_burst(burst_of(row.amount), QPointF(100, 100));
		EXPECT_EQ(director->particle_load() - row.load, row.kept) << row.load << " + " << row.amount;
		// Outlasts both bursts, so each row starts again from a load of zero.
		step(1500);
		EXPECT_EQ(director->particle_load(), 0) << "freed after its lifetime";
	}
	flush();
	EXPECT_EQ(overlay_children(), 0);
}

TEST_F(DirectorTest, ABurstStormNeverHoldsMoreThanTheBudget) {
	int peak = 0;
	for (int frame = 0; frame < 120; ++frame) {
		// These four add up to 260, so the first frame fills the budget exactly and every later
		// one pushes against it.
		for (int amount : {90, 24, 6, 140}) {
			// Lifetimes run from 0.40 to 0.46 s, so bursts expire on different frames and room
			// opens up piece by piece.
			director->_burst(burst_of(amount, 0.4 + 0.01 * (frame % 7)), QPointF(360, 500));
			peak = std::max(peak, director->particle_load());
		}
		// Counts the living particles on the overlay themselves, independently of the load the
		// director reports, so an error in its bookkeeping cannot hide an overflow.
		int alive = 0;
		for (QGraphicsItem* item : stage->overlay_item->childItems()) {
			if (auto* burst = dynamic_cast<ParticleBurst*>(item)) {
				alive += burst->alive_count();
			}
		}
		ASSERT_LE(alive, ParticleBudget::BUDGET) << frame;
		step(16);
	}
	EXPECT_LE(peak, ParticleBudget::BUDGET);
	// Without this lower bound a director that dropped every burst would pass.
	EXPECT_GT(peak, ParticleBudget::BUDGET / 2);
	step(2000);
	EXPECT_EQ(director->particle_load(), 0);
	EXPECT_EQ(overlay_children(), 0);
}

TEST_F(DirectorTest, BurstsAreDiscardedWhileDisabled) {
	director->speed_scale = 0.0;
	director->_burst(burst_of(10), QPointF(10, 10));
	EXPECT_EQ(director->particle_load(), 0);
	EXPECT_EQ(overlay_children(), 0);
	// The director's own speed is restored first, so the next refusal can come from the player's
	// setting alone.
	director->speed_scale = 1.0;
	set_speed(0.0);  // the player's setting off discards them too
	director->_burst(burst_of(10), QPointF(10, 10));
	EXPECT_EQ(overlay_children(), 0);
}

}  // namespace
}  // namespace kadi

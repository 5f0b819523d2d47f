// Awaiting the end of an animation: every way an animation can end (its end, a stop, its own
// deletion, its owner's) resumes the waiting step exactly once, says whether it ran to its end, and
// never reads the animation while Qt tears it down (the base destructor emits the last state
// change, when a virtual call on it aborts the program).
#include <functional>
#include <ostream>
#include <string>

#include <QParallelAnimationGroup>
#include <QPauseAnimation>
#include <QPointer>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>

#include <qcoro/qcorotask.h>

#include "game/ui/kit_item.h"
#include "game/ui/motion.h"
#include "game/widgets/card_view.h"
#include "ui_fixture.h"

namespace kadi {
namespace {

using kadi_test::UiTest;

constexpr int TWEEN_MS = 200;

struct Outcome {
	int resumed = 0;
	bool reached = false;
};

QCoro::Task<> await_end(QAbstractAnimation* anim, Outcome* out) {
	const bool reached = co_await motion::ended(anim);
	++out->resumed;
	out->reached = reached;
}

// Animations of every shape the widgets run, all owned by (and moving) the item.
using Maker = std::function<QAbstractAnimation*(KitItem*)>;

QAbstractAnimation* single_tween(KitItem* item) {
	return motion::tween(item, "angle", 0.5, TWEEN_MS / 1000.0);
}

QAbstractAnimation* parallel_pose(KitItem* item) {
	auto* group = new QParallelAnimationGroup(item);
	group->addAnimation(motion::tween(item, "scale_xy", QPointF(1.1, 1.1), TWEEN_MS / 1000.0));
	group->addAnimation(motion::tween(item, "angle", 0.2, TWEEN_MS / 1000.0));
	return group;
}

QAbstractAnimation* paused_sequence(KitItem* item) {
	auto* group = new QSequentialAnimationGroup(item);
	group->addPause(TWEEN_MS / 2);
	group->addAnimation(motion::tween(item, "angle", 0.2, TWEEN_MS / 2000.0));
	return group;
}

QAbstractAnimation* endless_sway(KitItem* item) {
	auto* group = new QSequentialAnimationGroup(item);
	group->addAnimation(motion::tween(item, "angle", 0.1, TWEEN_MS / 2000.0));
	group->addAnimation(motion::tween(item, "angle", -0.1, TWEEN_MS / 2000.0));
	group->setLoopCount(-1);
	return group;
}

QAbstractAnimation* bare_variant(KitItem* item) {
	auto* anim = new QVariantAnimation(item);
	anim->setStartValue(0.0);
	anim->setEndValue(1.0);
	anim->setDuration(TWEEN_MS);
	return anim;
}

enum class Ending { RUNS_OUT, STOPPED, ANIMATION_DELETED, OWNER_DELETED, STOPPED_AND_FREED_LATER };

struct Row {
	const char* name;
	Maker make;
	bool endless;
};

const Row SHAPES[] = {
	{"Tween", single_tween, false},
	{"ParallelGroup", parallel_pose, false},
	{"SequenceWithPause", paused_sequence, false},
	{"EndlessLoop", endless_sway, true},
	{"VariantAnimation", bare_variant, false},
};

const Ending ENDINGS[] = {Ending::RUNS_OUT, Ending::STOPPED, Ending::ANIMATION_DELETED, Ending::OWNER_DELETED,
                          Ending::STOPPED_AND_FREED_LATER};

std::string ending_name(Ending e) {
	switch (e) {
	case Ending::RUNS_OUT:
		return "RunsOut";
	case Ending::STOPPED:
		return "Stopped";
	case Ending::ANIMATION_DELETED:
		return "AnimationDeleted";
	case Ending::OWNER_DELETED:
		return "OwnerDeleted";
	case Ending::STOPPED_AND_FREED_LATER:
		return "StoppedAndFreedLater";
	}
	return "?";
}

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }
void PrintTo(Ending ending, std::ostream* os) { *os << ending_name(ending); }

class AnimationEndTest : public UiTest, public ::testing::WithParamInterface<std::tuple<Row, Ending>> {};

TEST_P(AnimationEndTest, ResumesOnceAndSaysWhetherItRanToItsEnd) {
	const auto& [shape, ending] = GetParam();
	auto* item = new KitItem;
	scene->addItem(item);
	QPointer<KitItem> owner(item);
	QAbstractAnimation* anim = shape.make(item);
	QPointer<QAbstractAnimation> alive(anim);
	anim->start();
	Outcome out;
	await_end(anim, &out);
	step(TWEEN_MS / 4);
	ASSERT_EQ(out.resumed, 0) << "resumed while still running";

	switch (ending) {
	case Ending::RUNS_OUT:
		step(TWEEN_MS * 2);
		break;
	case Ending::STOPPED:
		anim->stop();
		break;
	case Ending::ANIMATION_DELETED:
		delete anim;
		break;
	case Ending::OWNER_DELETED:
		delete item;
		break;
	case Ending::STOPPED_AND_FREED_LATER:
		motion::stop(alive);
		break;
	}
	step(2 * motion::FRAME_MS);
	if (ending == Ending::RUNS_OUT && shape.endless) {
		// An endless animation never runs out: the wait lasts until it goes.
		EXPECT_EQ(out.resumed, 0);
		delete owner.data();
		step(2 * motion::FRAME_MS);
	}
	EXPECT_EQ(out.resumed, 1);
	const bool ran_out = ending == Ending::RUNS_OUT && !shape.endless;
	EXPECT_EQ(out.reached, ran_out);
	step(TWEEN_MS * 2);
	EXPECT_EQ(out.resumed, 1) << "resumed twice";
	delete owner.data();
}

INSTANTIATE_TEST_SUITE_P(Kit, AnimationEndTest, testing::Combine(testing::ValuesIn(SHAPES), testing::ValuesIn(ENDINGS)),
                         [](const testing::TestParamInfo<AnimationEndTest::ParamType>& info) {
	                         return std::string(std::get<0>(info.param).name) + "_" +
	                                ending_name(std::get<1>(info.param));
                         });

using AnimationEndKitTest = UiTest;

TEST_F(AnimationEndKitTest, AnAnimationAlreadyStoppedOrGoneDoesNotSuspend) {
	auto* item = new KitItem;
	scene->addItem(item);
	QAbstractAnimation* idle = single_tween(item);
	Outcome out;
	await_end(idle, &out);
	EXPECT_EQ(out.resumed, 1);
	EXPECT_FALSE(out.reached);
	await_end(nullptr, &out);
	EXPECT_EQ(out.resumed, 2);
	delete item;
}

// The hand is rebuilt (a tap on the neighbour, a drop to reorder) while a card that was just left
// still settles from its hover lift and waits to sway again: the card goes with its pose running.
TEST_F(AnimationEndKitTest, ACardFreedWhileItsLeavePoseRunsGoesQuietly) {
	auto* card = new CardView(QStringLiteral("7H"), CardView::SIZE_HAND, true);
	card->set_draggable(true);
	card->setPos(100, 600);
	scene->addItem(card);
	QPointer<CardView> guard(card);
	card->play_idle_sway(0.05);
	const QPointF centre = card->mapToScene(card->rect().center());
	hover(centre);
	step(500);
	ASSERT_TRUE(card->is_hovering());
	hover(nowhere());
	ASSERT_FALSE(card->is_hovering());
	step(50);
	delete card;
	step(500);
	EXPECT_TRUE(guard.isNull());
}

}  // namespace
}  // namespace kadi

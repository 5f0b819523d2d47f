// The networked table as its players see it: a host and its clients, each a table screen in a
// scene of its own, joined through the link's real transports (in process and ENet on 127.0.0.1)
// and all on one manual clock. What is compared is what each device shows and signals: the batches
// every table observed, the cards in its hand fan, its status line and its link pill.
#include <sstream>

#include "game/table/net_table_support.h"

#include "game/table/round_end.h"
#include "game/table/table_seams.h"
#include "game/table/table_toolbar.h"
#include "game/ui/confirm_sheet.h"
#include "game/widgets/round_results.h"

namespace kadi {
namespace {

using namespace net_table_test;
using table_test::flush;

// An item of the toolbar's menu, as the person presses it: the menu first, then the item.
void open_menu_item(Device& d, std::string_view item_name, const std::function<void(std::int64_t)>& run_for) {
	// The scene is searched afresh on each pass, because the item is only found once the press on
	// the toggle has made it visible; the 400 ms after each click give the menu time to do so. A
	// failed assertion leaves only this helper, so a caller checks for itself that the press had
	// its effect.
	for (std::string_view name : {toolbar_keys::NAV_TOGGLE, item_name}) {
		QGraphicsObject* item = nullptr;
		for (QGraphicsItem* it : d.scene.items()) {
			QGraphicsObject* object = it->toGraphicsObject();
			// Hidden objects are passed over, so an item of a closed menu does not count as found.
			// The name is built with its explicit size because a string_view need not end in a
			// null character.
			if (object != nullptr && object->isVisible() &&
			    object->objectName() == QLatin1String(name.data(), static_cast<int>(name.size()))) {
				item = object;
				break;
			}
		}
		ASSERT_NE(item, nullptr) << "no visible " << name;
		// The centre is taken in the item's own coordinates and mapped to the scene, which keeps
		// the click on target wherever the menu has placed the item.
		d.click(item->mapToScene(item->boundingRect().center()));
		run_for(400);
	}
}

std::size_t visible_sheets(const Device& d) {
	std::size_t count = 0;
	for (QGraphicsItem* item : d.scene.items()) {
		// toGraphicsObject() gives null for plain items and dynamic_cast passes null through, so
		// one test covers plain items, other objects and hidden sheets.
		if (auto* sheet = dynamic_cast<ConfirmSheet*>(item->toGraphicsObject()); sheet != nullptr && sheet->isVisible()) {
			++count;
		}
	}
	return count;
}

// ---- A whole round ---------------------------------------------------------------------------------

class WholeRound : public NetTable, public ::testing::WithParamInterface<Wire> {};

TEST_P(WholeRound, EveryClientPlaysTheHostsRoundAndEndsWithItsOwnHand) {
	open_lobby(GetParam(), {"Ana", "Ben"}, 1);
	ASSERT_FALSE(HasFailure());
	// The capture must start before the tables open, since they print when their round ends, and
	// it is taken back before the first assertion that can leave the test, so a failed run does
	// not keep stdout captured.
	testing::internal::CaptureStdout();
	open_tables(AUTO, AUTO);
	const bool ended = run_until([&] { return all_ended(); });
	const std::string printed = testing::internal::GetCapturedStdout();
	ASSERT_TRUE(ended) << "host events " << host().log.size();

	// Each automatic table printed the round's events when it ended, one line each, in order.
	std::vector<std::string> lines;
	std::istringstream in(printed);
	for (std::string line; std::getline(in, line);) {
		// rfind with position 0 can match only at the start of the line, which makes it a prefix
		// test: other output printed in between is dropped.
		if (line.rfind("[events] ", 0) == 0) {
			lines.push_back(line);
		}
	}
	ASSERT_EQ(lines.size(), devices.size() * host().log.size());
	for (std::size_t d = 0; d < devices.size(); ++d) {
		for (std::size_t i = 0; i < host().log.size(); ++i) {
			EXPECT_EQ(lines[d * host().log.size() + i], "[events] " + compact(host().log[i])) << "table " << d;
		}
	}

	// Checked before host_state() hands out a reference that the rest of the test reads from.
	ASSERT_NE(host().link->state(), nullptr);
	const GameState& state = host_state();
	EXPECT_TRUE(state.phase == Phase::ROUND_OVER || state.phase == Phase::MATCH_OVER);
	ASSERT_FALSE(host().log.empty());
	EXPECT_EQ(json_string(member(host().log.front(), "type")), "cards_dealt");
	for (std::size_t i = 1; i < devices.size(); ++i) {
		const Device& guest = *devices[i];
		// The seat comes from the start message this guest received, so its hand is compared with
		// the view the host holds for that very seat. A missing seat becomes -1 and not a valid
		// seat by accident.
		const int seat = json_int32(member(guest.start, net_keys::SEAT), -1);
		EXPECT_EQ(guest.log, host().log) << guest.name;
		EXPECT_EQ(guest.hand(), hand_of(state.view_for(seat))) << guest.name;
		for (const QString& text : guest.pill_texts) {
			EXPECT_TRUE(text.isEmpty()) << guest.name << ": " << text.toStdString();
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Wires, WholeRound, ::testing::Values(Wire::LOOPBACK, Wire::ENET),
                         [](const auto& info) { return info.param == Wire::LOOPBACK ? "Loopback" : "ENet"; });

TEST_F(NetTable, AClientTableSetUpAfterItsLinkHeardTheDealCatchesUpOnIt) {
	open_lobby(Wire::LOOPBACK, {"Ana"});
	ASSERT_FALSE(HasFailure());
	// The host's person never moves, so nothing is published after the deal.
	host().open_table(Launch::Mode::HOST, roster, {"--anim", "0", "--think", "0", "--turn-seconds", "0"});
	Device& ana = *devices[1];
	// Counts single events, not batches. It proves that the deal had already passed through the
	// link when no table was listening, which is the situation the table must recover from.
	std::size_t heard = 0;
	QObject::connect(ana.link.get(), &NetLink::events_received, ana.link.get(), [&](const Json& e) { heard += e.size(); });
	run_for(500);
	ASSERT_GT(heard, 0u) << "the link heard nothing before the table";
	ana.open_table(Launch::Mode::CLIENT, roster, {"--anim", "0", "--think", "0"});
	// Both the log and the hand are awaited: the log shows that the missed events were replayed,
	// the hand that the state was applied as well. Ana sits at seat 1, the host at seat 0.
	EXPECT_TRUE(run_until([&] { return ana.log == host().log && ana.hand() == hand_of(host_state().view_for(1)); }, 10'000))
		<< "client events " << ana.log.size() << ", host events " << host().log.size();
}

// ---- Absent seats ----------------------------------------------------------------------------------

TEST_F(NetTable, AClientThatLeavesIsPlayedByACalmBotAtOnce) {
	open_lobby(Wire::LOOPBACK, {"Ana", "Ben"});
	ASSERT_FALSE(HasFailure());
	// No turn clock: only the leaving can bring the bot in.
	open_tables(with(AUTO, {"--turn-seconds", "0"}), AUTO);
	Device& ana = *devices[1];
	Device& ben = *devices[2];
	// Twelve events put the round well past its first step, so the leaving happens in the middle
	// of play.
	ASSERT_TRUE(run_until([&] { return host().log.size() >= 12; }));

	ana.close_table();
	const QString left = text_of("net.seat_left", {std::string("Ana")});
	const QString stand_in = text_of("net.stand_in", {std::string("Ana")});
	// The notices are looked up in the record of shown texts, not in the current pill, so the
	// checks further down still hold after later notices have replaced them.
	ASSERT_TRUE(run_until([&] { return host().pill_showed(left); }, 5'000));
	EXPECT_TRUE(run_until([&] { return all_ended(); })) << "host events " << host().log.size();
	EXPECT_TRUE(host().pill_showed(stand_in));
	EXPECT_TRUE(ben.pill_showed(left));
	EXPECT_TRUE(ben.pill_showed(stand_in));
	EXPECT_EQ(ben.log, host().log);
	// The seat stays marked as away after the round has ended, since nobody came back to it.
	EXPECT_TRUE(host().table->net()->is_away(1));
}

TEST_F(NetTable, ADroppedClientIsHeldForTheGraceThenPlayedAndARestartedOneTakesItsSeatBack) {
	open_lobby(Wire::ENET, {"Ana", "Ben"}, 0, true);
	ASSERT_FALSE(HasFailure());
	open_tables(with(AUTO, {"--turn-seconds", "0"}), AUTO);
	Device& ana = *devices[1];
	Device& ben = *devices[2];
	ASSERT_TRUE(run_until([&] { return host().log.size() >= 10; }));

	// The cable is pulled: the host drops the connection and Ana's attempts to come back find
	// nobody, until her link gives up.
	QObject::connect(ana.link.get(), &NetLink::reconnecting, ana.link.get(), [&](int attempt, int) {
		if (attempt == 1) {
			relay->set_blocked(true);
		}
	});
	// Copied now because the token lives on the link, and this link is replaced when Ana restarts.
	const std::string token = ana.link->token;
	const std::int64_t dropped_at = clock.now_ms();
	host().link->transport()->disconnect_peer(1);
	const QString gone = text_of("net.seat_gone", {std::string("Ana")});
	const QString stand_in = text_of("net.stand_in", {std::string("Ana")});
	ASSERT_TRUE(run_until([&] { return host().pill_showed(gone); }, 5'000));
	EXPECT_TRUE(run_until([&] { return ben.pill_showed(gone); }, 5'000));
	// The text carries the number of the attempt, which may have moved on by the time it is read,
	// so only its first five characters are compared.
	EXPECT_TRUE(run_until([&] { return ana.pill().startsWith(text_of("net.reconnecting", {1, 6}).left(5)); }, 5'000));
	ASSERT_TRUE(run_until([&] { return host().pill_showed(stand_in); }, 120'000));
	// A lower bound: the bot must not step in before the grace has passed. The constant is in
	// seconds and the clock in milliseconds, hence the factor of 1000.
	EXPECT_GE(clock.now_ms() - dropped_at, static_cast<std::int64_t>(TableNet::AWAY_GRACE_DEFAULT * 1000));
	EXPECT_TRUE(run_until([&] { return ben.pill_showed(stand_in); }, 5'000));
	ASSERT_TRUE(run_until([&] { return ana.pill() == text_of("net.lost"); }, 60'000));
	EXPECT_EQ(ana.status(), text_of("lobby.host_left"));
	// Kept to show at the end that the round went on after the restart.
	const std::size_t host_events_at_restart = host().log.size();
	// If the round were over already, taking the seat back would prove nothing about play going
	// on.
	ASSERT_FALSE(all_ended()) << "the round ended before the restart";

	// Ana starts again with her seat's token and comes in through the plugged-in cable.
	ana.close_table();
	relay->set_blocked(false);
	ana.link = std::make_shared<NetLink>();
	ASSERT_TRUE(ana.link->join(ana.name, test::LOCALHOST, nullptr, relay->port()).ok());
	// The new link knows nothing of the old seat. The saved token is put on it before the clock
	// runs on, as that is what ties her to seat 1.
	ana.link->token = token;
	// Emptied so that nothing seen before the restart can satisfy the checks after it. For the
	// same reason it is Ana's hand, and not her log, that is compared with the host's at the end.
	ana.log = Json::array();
	ana.pill_texts.clear();
	ana.open_table(Launch::Mode::CLIENT, roster, AUTO);
	const QString back = text_of("net.seat_back", {std::string("Ana")});
	ASSERT_TRUE(run_until([&] { return host().pill_showed(back); }, 30'000));
	EXPECT_FALSE(host().table->net()->is_away(1));
	ASSERT_TRUE(run_until([&] { return all_ended(); })) << "host events " << host().log.size();
	EXPECT_GT(host().log.size(), host_events_at_restart);
	EXPECT_EQ(ana.hand(), hand_of(host_state().view_for(1)));
	EXPECT_EQ(ben.log, host().log);
	EXPECT_TRUE(ben.pill_showed(back));
}

TEST_F(NetTable, AHostPersonWhoWaitsTooLongIsPlayedForUntilACardIsPressed) {
	open_lobby(Wire::LOOPBACK, {"Ana"});
	ASSERT_FALSE(HasFailure());
	// The host gets no --auto, so its person simply sits there and the one-second turn clock runs
	// out on seat 0. Ana's table plays by itself.
	open_tables({"--anim", "0", "--think", "0", "--turn-seconds", "1"}, AUTO);
	Device& ana = *devices[1];
	const QString you = text_of("net.stand_in_you");
	const QString host_away = text_of("net.stand_in", {std::string("Host")});
	// The current pill is compared here, not the record: the notice has to be standing when the
	// card is pressed, or its disappearance below would show nothing.
	ASSERT_TRUE(run_until([&] { return host().pill() == you; }, 60'000));
	EXPECT_TRUE(host().table->net()->is_away(0));
	ASSERT_TRUE(run_until([&] { return ana.pill() == host_away; }, 5'000));

	std::vector<CardView*> cards = host().hand_cards();
	ASSERT_FALSE(cards.empty());
	host().press(cards.front());
	flush();
	// No run_until stands between the press and these checks: the press itself gives the seat back
	// and clears the host's pill. Only Ana, who hears of it over the link, is given time.
	EXPECT_FALSE(host().table->net()->is_away(0));
	EXPECT_TRUE(host().pill().isEmpty()) << host().pill().toStdString();
	EXPECT_TRUE(run_until([&] { return ana.pill() == text_of("net.seat_back", {std::string("Host")}); }, 5'000));

	// Nobody touches the host's cards again: the clock keeps the round going to its end.
	ASSERT_TRUE(run_until([&] { return all_ended(); }));
	EXPECT_EQ(ana.log, host().log);
}

// ---- A client before a host the test speaks for ----------------------------------------------------

// A client table whose host is the test: it speaks the host's side of the protocol through a
// scripted transport, from a round the test deals and plays with the engine.
class ScriptedHost : public NetTable {
protected:
	// Also Ana's place in the roster below: Hana, the host, is seat 0 and Robo seat 2.
	static constexpr int SEAT = 1;

	// Brings the client to the point just before its table opens. The order is that of the
	// protocol: the host arrives as a peer, WELCOME gives token and seat, START gives the rules
	// and the roster. Tests then open the table themselves, with the options they need.
	void SetUp() override {
		NetTable::SetUp();
		Device& ana = device("Ana");
		// The transport is handed to the link through join(). The fixture keeps a QPointer to it,
		// which turns null should the object be destroyed.
		far = new test::ScriptedTransport();
		// A rejoin goes to a port on this machine where nobody listens.
		ASSERT_TRUE(ana.link->join(ana.name, test::LOCALHOST, far, test::free_udp_port()).ok());
		far->arrive(NetTransport::HOST_PEER);
		say(NetProtocol::WELCOME, {{"token", "tok-ana"}, {"seat", SEAT}, {"room_code", "QW7RT"}});
		roster = Json::parse(R"([{"name": "Hana", "kind": "human"}, {"name": "Ana", "kind": "human"},
		                          {"name": "Robo", "kind": "bot"}])");
		say(NetProtocol::START, {{"seat", SEAT}, {"seed", 0}, {"rules", HouseRules{}.to_dict()}, {"seats", roster}});
		// Makes sure the scripted messages were understood before any test builds on them.
		ASSERT_EQ(ana.link->seat, SEAT);
		ana.start = Json{{"seat", SEAT}, {"seed", 0}};
		// The deal is kept whole for its events, while state is a separate copy that step() moves
		// forward.
		dealt = KadiEngine::new_round(3, HouseRules{}, SEED);
		state = dealt.state;
	}

	// Ana is the only device in these tests: the host exists only as messages.
	Device& ana() { return *devices.front(); }
	// Every message gets a fresh id, counting up from 1, so no two messages of a test share one.
	void say(std::string_view type, Json payload) {
		far->deliver(NetTransport::HOST_PEER, NetProtocol::envelope(type, std::move(payload), "", ++id));
	}
	// Sends a batch and then the state it led to, stamped with the last sequence number in the
	// batch. The state member must therefore already stand after these events: call step() first,
	// then publish what it returned. A given legal list replaces the moves computed for Ana's
	// seat, which lets a test offer exactly what it wants.
	void publish(const Json& events, std::optional<Json> legal = std::nullopt) {
		say(NetProtocol::EVENTS, {{"events", events}});
		Json payload = NetLink::state_payload(state, SEAT, NetProtocol::last_seq(events, 0));
		if (legal) {
			payload["legal"] = *legal;
		}
		say(NetProtocol::STATE, std::move(payload));
	}
	// Plays the actor's first legal move; its events.
	Json step() {
		// Only the test's own state moves on and nothing is sent. The actor must have a legal
		// move, since the first one is taken without a check.
		const int actor = NetAuthority::actor_of(&state);
		KadiEngine::Result result = KadiEngine::apply_action(state, actor, LegalMoves::enumerate(state, actor).front());
		state = result.state;
		return result.events;
	}
	// What the client has sent of one type since the transport was made or its record last
	// cleared, oldest first.
	std::vector<Json> sent(std::string_view type) const {
		std::vector<Json> out;
		for (const auto& s : far->of_type(type)) {
			out.push_back(s.msg);
		}
		return out;
	}

	QPointer<test::ScriptedTransport> far;
	std::int64_t id = 0;
	KadiEngine::Result dealt;
	GameState state;
};

TEST_F(ScriptedHost, AClientWithoutAStateChasesItAndThenSaysTheTableIsLost) {
	// Drops what the link sent while joining, so that only the table's own requests are counted.
	far->sent.clear();
	ana().open_table(Launch::Mode::CLIENT, roster, {"--anim", "0"});
	EXPECT_EQ(ana().status(), text_of("lobby.connecting"));
	std::vector<std::int64_t> asked_at;
	std::size_t seen = 0;
	ASSERT_TRUE(run_until([&] {
		const std::vector<Json> asks = sent(NetProtocol::RESUME);
		// The counter lives outside the predicate, so each request is stamped once, at the first
		// poll that sees it. That makes the stamps up to a frame late, which is what the tolerance
		// of FRAME + 1 below allows for.
		for (; seen < asks.size(); ++seen) {
			asked_at.push_back(clock.now_ms());
		}
		return ana().status() == text_of("lobby.lost_the_table");
	}, 30'000));
	ASSERT_EQ(asked_at.size(), static_cast<std::size_t>(TableNet::CHASE_ATTEMPTS));
	for (std::size_t i = 1; i < asked_at.size(); ++i) {
		EXPECT_NEAR(static_cast<double>(asked_at[i] - asked_at[i - 1]), TableNet::CHASE_SECONDS * 1000, FRAME + 1);
	}
	// Once the table is declared lost the asking has to stop: further time must not add a request.
	run_for(5'000);
	EXPECT_EQ(sent(NetProtocol::RESUME).size(), static_cast<std::size_t>(TableNet::CHASE_ATTEMPTS));
}

TEST_F(ScriptedHost, BatchesArrivingWhileOneIsPlayedArePlayedInArrivalOrder) {
	// Animations at full length, so later batches arrive while the first one plays.
	ana().open_table(Launch::Mode::CLIENT, roster, {"--anim", "1"});
	Json expected = dealt.events;
	publish(dealt.events);
	ASSERT_TRUE(run_until([&] { return ana().hand() == hand_of(state.view_for(SEAT)); }, 30'000));
	// The clock does not run inside this loop, so all six batches are handed over before the
	// client can play any of them to its end.
	for (int i = 0; i < 6; ++i) {
		const Json events = step();
		for (const Json& e : events) {
			expected.push_back(e);
		}
		publish(events);
	}
	// The length is awaited first and the contents compared after, so a swapped order shows up as
	// a difference and not as a timeout.
	ASSERT_TRUE(run_until([&] { return ana().log.size() == expected.size(); }, 120'000));
	EXPECT_EQ(ana().log, expected);
	// The log can be complete before the last cards have settled in the fan, so the hand is
	// compared only after a pause.
	run_for(5'000);
	EXPECT_EQ(ana().hand(), hand_of(state.view_for(SEAT)));

	// What is no state or no batch changes nothing.
	say(NetProtocol::STATE, {{"view", "garbage"}, {"legal", 3}});
	say(NetProtocol::EVENTS, {{"events", "garbage"}});
	run_for(2'000);
	EXPECT_EQ(ana().hand(), hand_of(state.view_for(SEAT)));
	EXPECT_EQ(ana().log, expected);
}

TEST_F(ScriptedHost, ARejectedActionShowsTheReasonAndLeavesNoLiveControlsUntilTheNextState) {
	ana().open_table(Launch::Mode::CLIENT, roster, {"--anim", "0", "--think", "0"});
	// A draw the only move on offer: the client draws by itself after a moment.
	const Json draw_only = Json::array({Json{{"type", "draw"}}});
	Json events = dealt.events;
	// Having Ana as the actor is not enough, because the round must also be in the PLAY phase.
	// Every event on the way is collected, so she receives one unbroken batch from the deal to her
	// turn.
	while (NetAuthority::actor_of(&state) != SEAT || state.phase != Phase::PLAY) {
		for (const Json& e : step()) {
			events.push_back(e);
		}
	}
	publish(events, draw_only);
	ASSERT_TRUE(run_until([&] { return sent(NetProtocol::ACTION).size() == 1; }, 10'000));
	EXPECT_EQ(member(member(sent(NetProtocol::ACTION).front(), "d"), "action"), draw_only.front());
	EXPECT_EQ(json_string(member(sent(NetProtocol::ACTION).front(), "tok")), "tok-ana");

	// Each refusal shows its reason and asks the host for the state again.
	for (const std::string reason : {"not_your_turn", "illegal", "stale", "unknown_token"}) {
		// Counted anew for each reason, so every refusal must cause exactly one further request.
		// The test leaves them unanswered, which keeps the table without a state to act on.
		const std::size_t asked = sent(NetProtocol::RESUME).size();
		say(NetProtocol::REJECT, {{"reason", reason}});
		run_for(500);
		EXPECT_EQ(ana().status(), text_of("net." + reason)) << reason;
		EXPECT_EQ(sent(NetProtocol::RESUME).size(), asked + 1) << reason;
	}
	run_for(5'000);
	EXPECT_EQ(sent(NetProtocol::ACTION).size(), 1u) << "no move was on offer after the rejection";

	// The position is the same as before and offers the same draw. What brings the controls back
	// is the arrival of a state, and the table draws a second time.
	Json again = NetLink::state_payload(state, SEAT, 1);
	again["legal"] = draw_only;
	say(NetProtocol::STATE, again);
	EXPECT_TRUE(run_until([&] { return sent(NetProtocol::ACTION).size() == 2; }, 10'000));
}

TEST_F(ScriptedHost, AClientCaughtUpPastTheScoringStillSeesTheResults) {
	ana().open_table(Launch::Mode::CLIENT, roster, {"--anim", "0"});
	publish(dealt.events);
	ASSERT_TRUE(run_until([&] { return ana().hand() == hand_of(state.view_for(SEAT)); }, 10'000));
	// The rest of the round never reaches Ana: only the state it ended in, as a catch-up brings it.
	for (int i = 0; i < 2000 && state.phase != Phase::ROUND_OVER && state.phase != Phase::MATCH_OVER; ++i) {
		step();
	}
	ASSERT_TRUE(state.phase == Phase::ROUND_OVER || state.phase == Phase::MATCH_OVER);
	// No events go with this state, so the results have to be built from the state alone.
	say(NetProtocol::STATE, NetLink::state_payload(state, SEAT, 1));
	ASSERT_TRUE(run_until([&] { return ana().table->round_end()->results() != nullptr; }, 10'000))
		<< "the round is over but the client shows no results";
}

TEST_F(ScriptedHost, AHostThatEndsTheTableLeavesTheClientOnlyTheWayHome) {
	ana().open_table(Launch::Mode::CLIENT, roster, {"--anim", "0"});
	publish(dealt.events);
	run_for(1'000);
	// The message names only seat 2; the name shown comes from the roster sent with START.
	say(NetProtocol::GONE, {{"seat", 2}, {"reason", "dropped"}});
	run_for(100);
	EXPECT_EQ(ana().pill(), text_of("net.seat_gone", {std::string("Robo")}));
	// The person was about to leave when the host ended the table: only the table-ended sheet stays.
	open_menu_item(ana(), toolbar_keys::HOME, [&](std::int64_t ms) { run_for(ms); });
	// Without this check the count of one below could be met even if the leave sheet had never
	// opened.
	ASSERT_EQ(visible_sheets(ana()), 1u) << "no leave sheet";
	say(NetProtocol::BYE, {{"reason", "host_ended"}});
	run_for(100);
	// Still one, but another sheet: the leave sheet has given way to the one announcing the end.
	EXPECT_EQ(visible_sheets(ana()), 1u);
	ConfirmSheet* sheet = ana().table->net()->table_ended_sheet();
	ASSERT_NE(sheet, nullptr);
	EXPECT_TRUE(sheet->isVisible());
	EXPECT_EQ(sheet->title_label()->text(), text_of("net.table_ended_title"));
	EXPECT_EQ(sheet->body_label()->text(), text_of("net.table_ended_body", {std::string("Hana")}));
	EXPECT_TRUE(ana().pill().isEmpty());
	EXPECT_TRUE(ana().status().isEmpty());
	// The end of the table does not leave by itself; the count rises to 1 only when the button is
	// pressed.
	EXPECT_EQ(ana().leave_requests, 0);
	// The sheet's one answer leaves.
	PushButton* home = sheet->stay_button();
	ASSERT_NE(home, nullptr);
	EXPECT_EQ(home->text(), text_of("net.table_ended_home"));
	emit home->clicked();
	EXPECT_EQ(ana().leave_requests, 1);
}

TEST_F(ScriptedHost, AHostThatCannotBeReachedIsRetriedAndThenShownLost) {
	ana().open_table(Launch::Mode::CLIENT, roster, {"--anim", "0"});
	publish(dealt.events);
	run_for(1'000);
	far->depart(NetTransport::HOST_PEER);
	// Numbers are the current attempt and the total. The link tries again by itself, on the port
	// chosen in SetUp.
	ASSERT_TRUE(run_until([&] { return ana().pill() == text_of("net.reconnecting", {1, NetLink::REJOIN_ATTEMPTS}); }, 1'000));
	ASSERT_TRUE(run_until([&] { return ana().pill() == text_of("net.lost"); }, 60'000));
	// By now the pill says the table is lost, so the last attempt is looked up in the record. It
	// proves that no attempt was skipped at the end.
	EXPECT_TRUE(ana().pill_showed(text_of("net.reconnecting", {NetLink::REJOIN_ATTEMPTS, NetLink::REJOIN_ATTEMPTS})));
	EXPECT_EQ(ana().status(), text_of("lobby.host_left"));
	// That sheet belongs to a host that said goodbye; a connection that merely broke does not
	// bring it up.
	EXPECT_EQ(ana().table->net()->table_ended_sheet(), nullptr);
}

// ---- A host before a guest the test speaks for -------------------------------------------------------

TEST_F(NetTable, BadActionsFromTheNetworkAreAnsweredWithTheirReasonAndChangeNothing) {
	open_lobby(Wire::LOOPBACK, {"Ana"});
	ASSERT_FALSE(HasFailure());
	Device& ana = *devices[1];
	std::vector<std::string> rejections;
	std::vector<Json> states;
	QObject::connect(ana.link.get(), &NetLink::rejected, ana.link.get(), [&](const std::string& r) { rejections.push_back(r); });
	QObject::connect(ana.link.get(), &NetLink::state_received, ana.link.get(), [&](const Json& p) { states.push_back(p); });
	// Only the host has a table; its own seat thinks long enough for a guest to speak out of turn.
	host().open_table(Launch::Mode::HOST, roster, {"--auto", "--anim", "0", "--think", "3"});
	// Both sides have to agree: Ana's latest state must offer her moves, and the host must hold
	// her as the actor. Her state alone could be out of date.
	const auto ana_to_move = [&] {
		return !states.empty() && !member(states.back(), "legal").empty() && host().link->state() != nullptr &&
		       NetAuthority::actor_of(host().link->state()) == 1;
	};
	const auto host_to_move = [&] {
		return host().link->state() != nullptr && NetAuthority::actor_of(host().link->state()) == 0;
	};
	ASSERT_TRUE(run_until([&] { return ana_to_move() || host_to_move(); }, 30'000));
	// If the round opened with Ana to move, she makes one proper move so that the turn can pass to
	// the host's seat.
	if (!host_to_move()) {
		ana.link->send_action(member(states.back(), "legal").front());
		ASSERT_TRUE(run_until(host_to_move, 30'000));
	}
	run_for(100);
	// These moves are valid for seat 0, so a refusal can only be due to who sends them, not to the
	// move itself.
	const Json offered_to_host = LegalMoves::enumerate(*host().link->state(), 0);

	struct Case {
		const char* name;
		std::function<void()> send;
		std::string reason;
	};
	const std::string token = ana.link->token;
	const std::vector<Case> out_of_turn = {
		{"out of turn", [&] { ana.link->send_action(offered_to_host.front()); }, "not_your_turn"},
		{"foreign token",
		 [&] {
			 // The token is swapped only for the one send and put back at once, as later cases
			 // must speak as Ana again.
			 ana.link->token = "not-a-seat-token";
			 ana.link->send_action(offered_to_host.front());
			 ana.link->token = token;
		 },
		 "unknown_token"},
	};
	for (const Case& c : out_of_turn) {
		const std::size_t events_before = host().log.size();
		rejections.clear();
		c.send();
		ASSERT_TRUE(run_until([&] { return !rejections.empty(); }, 1'000)) << c.name;
		// Comparing the whole list demands exactly one refusal with this reason, not merely that
		// it is among them.
		EXPECT_EQ(rejections, std::vector<std::string>{c.reason}) << c.name;
		EXPECT_EQ(host().log.size(), events_before) << c.name;
	}

	ASSERT_TRUE(run_until(ana_to_move, 30'000));
	const Json offered = member(states.back(), "legal");
	const std::vector<Case> in_turn = {
		{"not offered", [&] { ana.link->send_action(Json{{"type", "play"}, {"cards", {"ZZ"}}}); }, "illegal"},
		{"stale cursor",
		 [&] {
			 const std::int64_t cursor = ana.link->cursor;
			 // The move is one on offer, so only the cursor set back to 0 can cause the refusal.
			 // It is restored right after the send.
			 ana.link->cursor = 0;
			 ana.link->send_action(offered.front());
			 ana.link->cursor = cursor;
		 },
		 "stale"},
	};
	for (const Case& c : in_turn) {
		const std::size_t events_before = host().log.size();
		rejections.clear();
		c.send();
		ASSERT_TRUE(run_until([&] { return !rejections.empty(); }, 1'000)) << c.name;
		EXPECT_EQ(rejections, std::vector<std::string>{c.reason}) << c.name;
		EXPECT_EQ(host().log.size(), events_before) << c.name;
		// A refused action must not use up the turn either.
		EXPECT_EQ(NetAuthority::actor_of(host().link->state()), 1) << c.name;
	}
	// The move on offer goes through.
	const std::size_t events_before = host().log.size();
	// The same move that was refused as stale now succeeds, with the cursor restored.
	ana.link->send_action(offered.front());
	EXPECT_TRUE(run_until([&] { return host().log.size() > events_before; }, 1'000));
}

TEST_F(NetTable, AnActionThatReachesABusyHostIsTakenWhenTheStepInHandEnds) {
	open_lobby(Wire::LOOPBACK, {"Ana"}, 1);
	ASSERT_FALSE(HasFailure());
	Device& ana = *devices[1];
	std::vector<std::string> rejections;
	std::vector<Json> states;
	QObject::connect(ana.link.get(), &NetLink::rejected, ana.link.get(), [&](const std::string& r) { rejections.push_back(r); });
	QObject::connect(ana.link.get(), &NetLink::state_received, ana.link.get(), [&](const Json& p) { states.push_back(p); });
	// Every step plays at full length: a state offering Ana moves reaches her while the host
	// still plays the step that led to it, and she answers at once.
	host().open_table(Launch::Mode::HOST, roster, {"--auto", "--anim", "1", "--think", "0"});
	int answered = 0;
	for (int turn = 0; turn < 3; ++turn) {
		ASSERT_TRUE(run_until([&] { return !states.empty() && !member(states.back(), "legal").empty(); }, 60'000))
			<< "turn " << turn;
		const std::size_t events_before = host().log.size();
		const Json move = member(states.back(), "legal").front();
		// Cleared before the answer goes out, so the next turn waits for a newly received offer
		// and cannot pick up this one again.
		states.clear();
		ana.link->send_action(move);
		// A refusal ends the wait too, so it is reported at once and not after a minute of clock
		// time.
		ASSERT_TRUE(run_until([&] { return host().log.size() > events_before || !rejections.empty(); }, 60'000));
		// The streamed part is evaluated only when the check fails, and then the list has a first
		// entry to show.
		EXPECT_TRUE(rejections.empty()) << rejections.front();
		ASSERT_GT(host().log.size(), events_before) << "turn " << turn;
		// The old size is the index of the first new event: with 14 events logged before, log[14]
		// must be by seat 1. This shows that it was Ana's action that was taken, not another
		// seat's move.
		EXPECT_EQ(member(host().log[events_before], "player"), 1) << "turn " << turn;
		++answered;
	}
	EXPECT_EQ(answered, 3);
}

// Stands in for the settings screen: it counts how often it is opened, and close() reports itself
// hidden the way a table expects, without drawing anything.
struct QuietSettings final : TableSettingsScreen {
	int opened = 0;
	void open(const HouseRules&, const Json&) override { ++opened; }
	void close() { on_hidden(); }
};

TEST_F(NetTable, WithTheSettingsOpenAtTheHostItsOwnClockWaitsButARemoteSeatIsStillPlayedFor) {
	QuietSettings* settings = nullptr;
	// Set before any table opens. The screen is owned by whoever calls the factory; the test keeps
	// a plain pointer, for use only while that table lives.
	TableScreen::set_settings_factory([&](TableScreen&) {
		auto screen = std::make_unique<QuietSettings>();
		settings = screen.get();
		return screen;
	});
	open_lobby(Wire::LOOPBACK, {"Ana"});
	ASSERT_FALSE(HasFailure());
	// Ana has a link but no table: she never moves, and the turn clock plays for her.
	host().open_table(Launch::Mode::HOST, roster, {"--anim", "0", "--think", "0", "--turn-seconds", "2"});
	const auto to_move = [&](int seat) {
		return host().link->state() != nullptr && NetAuthority::actor_of(host().link->state()) == seat &&
		       host().link->state()->phase == Phase::PLAY;
	};
	ASSERT_TRUE(run_until([&] { return to_move(1); }, 60'000));
	open_menu_item(host(), toolbar_keys::SETTINGS, [&](std::int64_t ms) { run_for(ms); });
	ASSERT_NE(settings, nullptr);
	ASSERT_EQ(settings->opened, 1);

	// Taken after the menu presses, which let 800 ms of clock time pass, so only events from here
	// on count as somebody playing for Ana.
	const std::size_t events_before = host().log.size();
	ASSERT_TRUE(run_until([&] { return host().log.size() > events_before; }, 30'000)) << "nobody played for Ana";
	EXPECT_TRUE(host().table->net()->is_away(1));
	// Then the host's own seat is to move, and its person is in the settings: nothing happens.
	ASSERT_TRUE(run_until([&] { return to_move(0); }, 60'000));
	const std::size_t waiting = host().log.size();
	// Ten times the turn limit of 2 seconds, long enough for a running clock to have played for
	// seat 0.
	run_for(20'000);
	EXPECT_EQ(host().log.size(), waiting);
	// Back from the settings, the own clock runs again.
	settings->close();
	EXPECT_TRUE(run_until([&] { return host().log.size() > waiting; }, 30'000));
	// The factory refers to a local variable of this test, so it must not outlast it.
	TableScreen::set_settings_factory({});
}

TEST_F(NetTable, AHostDealsAgainAfterItsHoldAndTheClientsSheetShowsBacksAndClosesForTheDeal) {
	open_lobby(Wire::LOOPBACK, {"Ana"});
	ASSERT_FALSE(HasFailure());
	// The host's person never moves: the turn clock plays the round for it.
	open_tables({"--anim", "0", "--think", "0", "--turn-seconds", "1"}, AUTO);
	Device& ana = *devices[1];
	ASSERT_TRUE(run_until([&] { return host().rounds_ended > 0 && ana.rounds_ended > 0; }));
	const std::int64_t ended_at = clock.now_ms();
	ASSERT_NE(ana.table->round_end()->results(), nullptr);
	// Ana knows the host's last cards only by their number: that many backs on her sheet.
	std::size_t backs = 0;
	for (QGraphicsItem* item : ana.scene.items()) {
		auto* card = qgraphicsitem_cast<CardView*>(item);
		if (card == nullptr || !card->is_back()) {
			continue;
		}
		// Card backs also occur outside the sheet, so a card counts only if one of its ancestors
		// is the results sheet. The walk stops at the first such ancestor, which counts each card
		// once.
		for (QGraphicsItem* up = card->parentItem(); up != nullptr; up = up->parentItem()) {
			if (dynamic_cast<RoundResults*>(up->toGraphicsObject()) != nullptr) {
				++backs;
				break;
			}
		}
	}
	EXPECT_EQ(backs, host_state().hand_of(0).size());

	// The log runs on across rounds, so a second cards_dealt in it means the next round has
	// reached Ana.
	const auto deals = [](const Json& log) {
		return std::count_if(log.begin(), log.end(), [](const Json& e) { return json_string(member(e, "type")) == "cards_dealt"; });
	};
	ASSERT_TRUE(run_until([&] { return deals(ana.log) >= 2; }, 120'000));
	// The hold is a lower bound. One frame is taken off because the end of the round was noticed
	// by polling and may lie up to a frame before ended_at.
	EXPECT_GE(clock.now_ms() - ended_at, static_cast<std::int64_t>(RoundEnd::HOST_DEAL_HOLD * 1000) - FRAME);
	EXPECT_EQ(ana.table->round_end()->results(), nullptr) << "the client plays the new round under its old sheet";
	EXPECT_TRUE(run_until([&] { return ana.hand() == hand_of(host_state().view_for(1)); }, 10'000));
}

TEST(StandInStep, FollowsTheDecisionTable) {
	struct Row {
		bool left;
		// Seconds since the connection dropped; -1 stands for a seat that is not dropped.
		double dropped_for;
		bool away;
		double turn_clock;
		double turn_seconds;
		std::string_view step;
	};
	// A present seat waits at 44.5 of 45 seconds and goes away at 45; with a limit of 0 it waits
	// even at 500. Leaving acts at once. For a dropped seat only the grace counts: 11.9 waits
	// although the turn clock is full, 12 goes away. A connected seat already away is played for
	// after a short delay: at 4.0 with a limit of 45, and at 1.0 but not at 0.5 with a limit of 1.
	const Row rows[] = {
		{false, -1, false, 0, 45, TableNet::STEP_WAIT},     {false, -1, false, 44.5, 45, TableNet::STEP_WAIT},
		{false, -1, false, 45, 45, TableNet::STEP_AWAY},    {false, -1, false, 500, 0, TableNet::STEP_WAIT},
		{true, -1, false, 0, 45, TableNet::STEP_AWAY},      {true, -1, true, 0, 45, TableNet::STEP_PLAY},
		{false, 0, false, 0, 45, TableNet::STEP_WAIT},      {false, 11.9, false, 45, 45, TableNet::STEP_WAIT},
		{false, 12, false, 0, 45, TableNet::STEP_AWAY},     {false, 42, true, 0, 45, TableNet::STEP_PLAY},
		{false, -1, true, 0, 45, TableNet::STEP_WAIT},      {false, -1, true, 4.0, 45, TableNet::STEP_PLAY},
		{false, -1, true, 1.0, 1.0, TableNet::STEP_PLAY},   {false, -1, true, 0.5, 1.0, TableNet::STEP_WAIT},
	};
	// The grace is passed in as 12 seconds, so the rows do not depend on the default used by the
	// tables.
	for (const Row& r : rows) {
		EXPECT_EQ(TableNet::stand_in_step(r.left, r.dropped_for, r.away, r.turn_clock, r.turn_seconds, 12.0), r.step)
			<< "left " << r.left << " dropped for " << r.dropped_for << " away " << r.away << " clock " << r.turn_clock
			<< " turn seconds " << r.turn_seconds;
	}
}

}  // namespace
}  // namespace kadi

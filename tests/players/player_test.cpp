// The seat interface and its two simple seats.
#include <gtest/gtest.h>

#include <memory>

#include "players/player.h"

namespace kadi {
namespace {

// Builds the array of offered moves that the tests pass in, one object for each name, holding just
// its "type": moves_of({"draw"}) gives [{"type":"draw"}].
Json moves_of(std::initializer_list<const char*> types) {
	Json out = Json::array();
	for (const char* t : types) {
		Json m = Json::object();
		m["type"] = t;
		out.push_back(m);
	}
	return out;
}

TEST(PlayerTest, TheBaseSeatTakesTheFirstOfferedMove) {
	Player p;
	EXPECT_EQ(p.name, "Player");
	EXPECT_FALSE(p.is_interactive());
	Json moves = moves_of({"draw", "call_kadi"});
	Json play = Json::object();
	play["type"] = "play";
	play["cards"] = Json::array({"7H"});
	// The play goes to the front and carries cards as well, so the checks below fail if the seat
	// looks for a type or hands back less than the whole move object.
	moves.insert(moves.begin(), play);
	EXPECT_EQ(p.choose_action(Json::object(), moves), play);
	EXPECT_EQ(p.choose_action(Json::object(), moves), play);  // asked again, the same answer
	// With nothing to choose from, be it an empty array, a bare string or null, the answer is an
	// empty object and no exception.
	EXPECT_EQ(p.choose_action(Json::object(), Json::array()), Json::object());
	EXPECT_EQ(p.choose_action(Json(), Json("draw")), Json::object());
	EXPECT_EQ(p.choose_action(Json(), Json()), Json::object());
	p.observe_events(Json::array({Json::object()}));
	p.observe_events(Json("junk"));
	EXPECT_EQ(Player("Amani").name, "Amani");
}

TEST(PlayerTest, AHumanIsInteractiveAndNamedWewe) {
	Human h;
	EXPECT_EQ(h.name, "Wewe");
	EXPECT_EQ(Human::DEFAULT_NAME, "Wewe");
	EXPECT_TRUE(h.is_interactive());
	EXPECT_EQ(Human("Baraka").name, "Baraka");
	EXPECT_EQ(h.choose_action(Json::object(), moves_of({"draw"})), moves_of({"draw"})[0]);
}

TEST(PlayerTest, ANetworkPeerNeverAnswersForItself) {
	NetworkPeer peer("Zawadi", 2, 7);
	EXPECT_EQ(peer.name, "Zawadi");
	EXPECT_EQ(peer.seat, 2);
	EXPECT_EQ(peer.peer_id, 7);
	EXPECT_TRUE(peer.is_interactive());
	EXPECT_EQ(peer.choose_action(Json::object(), Json::array()), Json::object());
	// Even with moves on offer the peer answers with the empty object, where the other two seats
	// return the first move.
	EXPECT_EQ(peer.choose_action(Json::object(), moves_of({"draw", "call_kadi"})), Json::object());
	const NetworkPeer blank;
	EXPECT_EQ(blank.name, "Player");
	EXPECT_EQ(blank.seat, -1);
	EXPECT_EQ(blank.peer_id, -1);
}

TEST(PlayerTest, DriversSeeEverySeatThroughTheOneInterface) {
	std::vector<std::shared_ptr<Player>> seats = {std::make_shared<Player>(), std::make_shared<Human>(),
	                                              std::make_shared<NetworkPeer>("Juma", 2, 3)};
	const Json moves = moves_of({"draw"});
	std::vector<bool> interactive;
	std::vector<Json> answers;
	// The calls go through the base pointer, so the differing results checked below show that the
	// overrides are reached by virtual dispatch.
	for (const auto& seat : seats) {
		interactive.push_back(seat->is_interactive());
		answers.push_back(seat->choose_action(Json::object(), moves));
		seat->observe_events(Json::array());
	}
	EXPECT_EQ(interactive, (std::vector<bool>{false, true, true}));
	EXPECT_EQ(answers[0], moves[0]);
	EXPECT_EQ(answers[1], moves[0]);
	EXPECT_EQ(answers[2], Json::object());
}

}  // namespace
}  // namespace kadi

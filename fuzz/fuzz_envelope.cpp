// Table messages from the wire: the envelope, the lobby message and an action put to the host's
// authority.
#include "fuzz_support.h"
#include "net/lobby_state.h"
#include "net/net_authority.h"
#include "net/net_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
	if (data == nullptr) {
		return 0;
	}
	const std::string_view text(reinterpret_cast<const char*>(data), size);
	const auto raw = kadi::NetProtocol::decode(text);
	if (!raw) {
		return 0;
	}
	const kadi::ParsedMessage message = kadi::NetProtocol::parse(*raw);
	(void)kadi::NetProtocol::last_seq(*raw);
	(void)kadi::LobbyState::from_message(message.data);
	(void)kadi::LobbyState::from_message(*raw);
	static const kadi::GameState dealt = kadi::KadiEngine::new_round(4, kadi::HouseRules{}, 3).state;
	kadi::TokenSeats seats;
	seats.emplace(message.token, 1);
	seats.emplace("0123456789abcdef0123456789abcdef", dealt.current);
	const kadi::Json before = dealt.to_dict();
	const kadi::Verdict verdict = kadi::NetAuthority::admit(&dealt, seats, message, dealt.seq);
	(void)kadi::NetAuthority::admit(nullptr, seats, message, 0);
	if (verdict.ok) {
		const auto result = kadi::KadiEngine::apply_action(dealt, verdict.seat, verdict.action);
		if (!result.ok) {
			__builtin_trap();  // the authority admitted a move the engine refuses
		}
	}
	if (dealt.to_dict() != before) {
		__builtin_trap();
	}
	(void)kadi::NetProtocol::encode(*raw);
	return 0;
}

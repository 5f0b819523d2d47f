/*
 * Holds three kinds of string in one namespace: locale keys that text_of looks up, field names
 * inside JSON rows and replies, and object names that name_of turns into a QString for
 * setObjectName. All are string_view, so the compiler cannot tell one kind from another, and using
 * the wrong kind shows up only at run time. A changed value has to change along with its
 * counterpart: the locale entry, the JSON field or the lookup in a test.
 */
#pragma once
// Names the account, clubs and friends sheets and the leaderboard use: the string keys of what they
// show, and the object names by which previews and tests find their parts.
#include <string_view>

namespace kadi::sheets_keys {

// The account sheet. The error keys the account answers with live with the account's own keys.
inline constexpr std::string_view ACCOUNT_TITLE = "account.title";
inline constexpr std::string_view ACCOUNT_CHECKING = "account.checking";
inline constexpr std::string_view ACCOUNT_OFFLINE = "account.offline";
inline constexpr std::string_view ACCOUNT_GUEST_IS = "account.guest_is";
inline constexpr std::string_view ACCOUNT_GUEST_WHY = "account.guest_why";
inline constexpr std::string_view ACCOUNT_MAKE_ONE = "account.make_one";
inline constexpr std::string_view ACCOUNT_HAVE_ONE = "account.have_one";
inline constexpr std::string_view ACCOUNT_SIGNED_IN_AS = "account.signed_in_as";
inline constexpr std::string_view ACCOUNT_SIGN_OUT = "account.sign_out";
inline constexpr std::string_view ACCOUNT_KEEPS_RECORD = "account.keeps_record";
inline constexpr std::string_view ACCOUNT_NAME = "account.name";
inline constexpr std::string_view ACCOUNT_EMAIL = "account.email";
inline constexpr std::string_view ACCOUNT_PASSWORD = "account.password";
inline constexpr std::string_view ACCOUNT_CREATE = "account.create";
// Labels the frame's _back_button, so a new wording reaches any sheet that uses that helper, not
// just the account sheet.
inline constexpr std::string_view ACCOUNT_BACK = "account.back";
inline constexpr std::string_view ACCOUNT_LOGIN_REPLACES = "account.login_replaces";
inline constexpr std::string_view ACCOUNT_SIGN_IN = "account.sign_in";
// The frame's _action_button shows this in place of its own label while _busy is set, whichever
// sheet it is on.
inline constexpr std::string_view ACCOUNT_WORKING = "account.working";
// The frame puts this on the Close button of every OnlineSheet; the leaderboard has a key of its
// own, BOARD_CLOSE.
inline constexpr std::string_view ACCOUNT_CLOSE = "account.close";
inline constexpr std::string_view ACCOUNT_WENT_WRONG = "account.went_wrong";
inline constexpr std::string_view ACCOUNT_NAME_EMPTY = "account.name_empty";
// Input the server would refuse for its form, caught before anything is sent.
inline constexpr std::string_view ACCOUNT_EMAIL_INVALID = "account.email_invalid";
inline constexpr std::string_view ACCOUNT_PASSWORD_SHORT = "account.password_short";

// The clubs sheet. A refusal's reason word w shows as "club.w".
inline constexpr std::string_view CLUB_PREFIX = "club.";
// The keys from here on share the "club." space with refusal reasons, so a new key can collide
// with a reason word: a reason "title" would show this heading.
inline constexpr std::string_view CLUB_TITLE = "club.title";
inline constexpr std::string_view CLUB_OFFLINE = "club.offline";
inline constexpr std::string_view CLUB_CHECKING = "club.checking";
inline constexpr std::string_view CLUB_NONE = "club.none";
inline constexpr std::string_view CLUB_WHY = "club.why";
inline constexpr std::string_view CLUB_MAKE = "club.make";
inline constexpr std::string_view CLUB_JOIN = "club.join";
inline constexpr std::string_view CLUB_CODE_IS = "club.code_is";
inline constexpr std::string_view CLUB_MEMBERS = "club.members";
inline constexpr std::string_view CLUB_NO_ROUNDS_YET = "club.no_rounds_yet";
inline constexpr std::string_view CLUB_MAKE_WHY = "club.make_why";
// A locale key for shown text; the name field in a reply is CLUB_NAME_KEY.
inline constexpr std::string_view CLUB_NAME = "club.name";
inline constexpr std::string_view CLUB_TAG = "club.tag";
inline constexpr std::string_view CLUB_CREATE = "club.create";
inline constexpr std::string_view CLUB_JOIN_WHY = "club.join_why";
inline constexpr std::string_view CLUB_CODE = "club.code";
inline constexpr std::string_view CLUB_JOIN_IT = "club.join_it";
inline constexpr std::string_view CLUB_NAME_EMPTY = "club.name_empty";
inline constexpr std::string_view CLUB_CODE_EMPTY = "club.code_empty";
inline constexpr std::string_view CLUB_COULD_NOT_MAKE = "club.could_not_make";
// CLUB_PREFIX joined to a reason "no_such_code" gives this same key, so the two spellings have to
// stay alike.
inline constexpr std::string_view CLUB_NO_SUCH_CODE = "club.no_such_code";

// The friends sheet.
inline constexpr std::string_view FRIENDS_TITLE = "friends.title";
inline constexpr std::string_view FRIENDS_OFFLINE = "friends.offline";
inline constexpr std::string_view FRIENDS_CHECKING = "friends.checking";
inline constexpr std::string_view FRIENDS_NONE = "friends.none";
inline constexpr std::string_view FRIENDS_ADD_WHY = "friends.add_why";
inline constexpr std::string_view FRIENDS_THEIR_NAME = "friends.their_name";
inline constexpr std::string_view FRIENDS_ADD = "friends.add";
inline constexpr std::string_view FRIENDS_ASKED_IF_REAL = "friends.asked_if_real";
inline constexpr std::string_view FRIENDS_COULD_NOT_ASK = "friends.could_not_ask";
inline constexpr std::string_view FRIENDS_ASKED = "friends.asked";
inline constexpr std::string_view FRIENDS_WANTS_YOU = "friends.wants_you";
// Text to show, one letter away from FRIEND_ONLINE, which is the field in a friend's row.
inline constexpr std::string_view FRIENDS_ONLINE = "friends.online";
inline constexpr std::string_view FRIENDS_AWAY = "friends.away";

// The leaderboard.
inline constexpr std::string_view BOARD_TITLE = "ui.leaderboard";
// The text shown for an empty board; BOARD_EMPTY_LABEL is the object name.
inline constexpr std::string_view BOARD_EMPTY = "ui.leaderboard_empty";
inline constexpr std::string_view BOARD_LOCAL = "ui.board_local";
inline constexpr std::string_view BOARD_GLOBAL = "ui.board_global";
inline constexpr std::string_view BOARD_WINS = "ui.board_wins";
inline constexpr std::string_view BOARD_KNOCKOUTS = "ui.board_knockouts";
inline constexpr std::string_view BOARD_CLOSE = "ui.close";

// Board row keys read by the sheets.
inline constexpr std::string_view ROW_NAME = "name";
// A count read through whole_number may come as 7 or 7.0 and gives 7 either way. Anything not a
// number gives 0, so a wrong field name can show up as zero wins instead of an error.
inline constexpr std::string_view ROW_ROUNDS_WON = "rounds_won";
inline constexpr std::string_view ROW_KNOCKOUTS = "knockouts";
inline constexpr std::string_view ROW_FORM = "form";
// Reply keys of the account and the club calls.
inline constexpr std::string_view REPLY_OK = "ok";
inline constexpr std::string_view REPLY_ERROR = "error";
inline constexpr std::string_view CLUB_ID = "id";
// Carries the _KEY ending because CLUB_NAME is already the locale key "club.name"; the same goes
// for the code and the members below.
inline constexpr std::string_view CLUB_NAME_KEY = "name";
inline constexpr std::string_view CLUB_CODE_KEY = "code";
inline constexpr std::string_view CLUB_BOARD = "board";
inline constexpr std::string_view CLUB_MEMBERS_KEY = "members";
// Friend row keys.
inline constexpr std::string_view FRIEND_NAME = "name";
// Has the same value as the last part of FRIENDS_ONLINE, but names a JSON field and has no locale
// text.
inline constexpr std::string_view FRIEND_ONLINE = "online";
inline constexpr std::string_view FRIEND_STATE = "state";

// Object names of the parts tests and previews look up.
inline constexpr std::string_view PANEL = "SheetPanel";
// The frame gives this name to a new object at each rebuild, so a test should look the part up
// again after a change of state rather than keep a pointer.
inline constexpr std::string_view DIM = "SheetDim";
// There is such a part only while the frame shows a note and the note has text, so finding none is
// normal.
inline constexpr std::string_view NOTE = "SheetNote";
// The frame's Close button; the board's is named BoardClose, so a lookup can tell them apart when
// both are in one scene.
inline constexpr std::string_view CLOSE_BUTTON = "SheetClose";
// The button keeps this name while a request runs, though it is disabled then, so finding it does
// not mean it can be pressed.
inline constexpr std::string_view ACTION_BUTTON = "SheetAction";
inline constexpr std::string_view BACK_BUTTON = "SheetBack";
// Names like this one suit the first argument of _named_field, which becomes the object name; the
// second is the placeholder the person sees.
inline constexpr std::string_view FIELD_NAME = "FieldName";
inline constexpr std::string_view FIELD_EMAIL = "FieldEmail";
inline constexpr std::string_view FIELD_PASSWORD = "FieldPassword";
inline constexpr std::string_view FIELD_TAG = "FieldTag";
inline constexpr std::string_view FIELD_CODE = "FieldCode";
inline constexpr std::string_view FIELD_ADD = "FieldAdd";
// Qt lets many objects share a name, so one name can mark every row of a list; a lookup that
// returns a single object gives just one of them.
inline constexpr std::string_view FRIEND_ROW = "FriendRow";
inline constexpr std::string_view FRIEND_LIST = "FriendList";
inline constexpr std::string_view FRIEND_DOT = "FriendDot";
inline constexpr std::string_view CLUB_ROW = "ClubRow";
inline constexpr std::string_view BOARD_PODIUM = "BoardPodium";
inline constexpr std::string_view BOARD_STEP = "BoardStep";
inline constexpr std::string_view BOARD_BLOCK = "BoardBlock";
inline constexpr std::string_view BOARD_CARD = "BoardCard";
inline constexpr std::string_view BOARD_ROWS = "BoardRows";
inline constexpr std::string_view BOARD_SCROLL = "BoardScroll";
inline constexpr std::string_view BOARD_SOURCE = "BoardSource";
// An object name for the label itself, not a key that text_of could look up.
inline constexpr std::string_view BOARD_EMPTY_LABEL = "BoardEmpty";
inline constexpr std::string_view BOARD_CLOSE_BUTTON = "BoardClose";
inline constexpr std::string_view BOARD_NAME = "BoardName";
inline constexpr std::string_view BOARD_AVATAR = "BoardAvatar";
inline constexpr std::string_view BOARD_PIP = "BoardPip";
inline constexpr std::string_view BOARD_KNOCKOUT_LINE = "BoardKnockouts";

}  // namespace kadi::sheets_keys

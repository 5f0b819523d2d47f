// The sheets' text field through scene input: a press gives it the keyboard, typing goes in at the
// caret up to its limit (counted in characters, a character outside the basic plane being one),
// editing keys move and remove whole characters, a secret shows dots only, and keys that are not
// text are left to the screen.
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "game/sheets/text_field.h"
#include "game/ui_fixture.h"

namespace kadi_test {
namespace {

using kadi::TextField;

class TextFieldTest : public UiTest {
protected:
	void SetUp() override {
		UiTest::SetUp();
		QEvent activate(QEvent::WindowActivate);
		QApplication::sendEvent(scene.get(), &activate);
		field = new TextField("Name");
		field->set_size(QSizeF(300, 44));
		field->setPos(100, 100);
		scene->addItem(field);
	}
	// Sends a key press (and release) to the scene; answers whether the press was taken.
	bool key(int code, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
		QKeyEvent down(QEvent::KeyPress, code, modifiers, text);
		down.ignore();
		QApplication::sendEvent(scene.get(), &down);
		QKeyEvent up(QEvent::KeyRelease, code, modifiers, text);
		QApplication::sendEvent(scene.get(), &up);
		return down.isAccepted();
	}
	void type(const QString& text) {
		// One key per character as a keyboard sends them; a pair of surrogates is one key.
		for (int i = 0; i < text.size(); ++i) {
			const int length = text[i].isHighSurrogate() ? 2 : 1;
			key(0, text.mid(i, length));
			i += length - 1;
		}
	}
	void focus() { click(field->mapToScene(field->rect().center())); }

	TextField* field = nullptr;
};

TEST_F(TextFieldTest, APressGivesTheKeyboardAndTypingGoesInAtTheCaret) {
	type("lost");
	EXPECT_TRUE(field->text().isEmpty()) << "typed without the keyboard";
	focus();
	EXPECT_TRUE(field->hasFocus());
	type("abd");
	key(Qt::Key_Left);
	type("c");
	EXPECT_EQ(field->text(), "abcd");
	key(Qt::Key_Home);
	key(Qt::Key_Delete);
	key(Qt::Key_End);
	key(Qt::Key_Backspace);
	EXPECT_EQ(field->text(), "bc");
	// At the ends, moving and removing further does nothing.
	key(Qt::Key_Right);
	key(Qt::Key_Delete);
	key(Qt::Key_Home);
	key(Qt::Key_Backspace);
	key(Qt::Key_Left);
	EXPECT_EQ(field->text(), "bc");
	EXPECT_EQ(field->caret(), 0);
}

TEST_F(TextFieldTest, TheLimitCountsCharactersAndKeepsPairsWhole) {
	const QString clef = QString::fromUtf8("\xf0\x9d\x84\x9e");  // one character, two UTF-16 units
	field->set_max_length(4);
	focus();
	type("ab" + clef + "cdef");
	EXPECT_EQ(field->text(), "ab" + clef + "c");
	// The caret steps over the pair as one character; Backspace takes it whole.
	key(Qt::Key_Left);
	key(Qt::Key_Left);
	EXPECT_EQ(field->caret(), 2);
	key(Qt::Key_Right);
	key(Qt::Key_Backspace);
	EXPECT_EQ(field->text(), "abc");
	type(clef);
	key(Qt::Key_Delete);
	EXPECT_EQ(field->text(), "ab" + clef);
	// Text set from outside is cut to the limit too, and a lower limit cuts what is there.
	field->set_text("123456");
	EXPECT_EQ(field->text(), "1234");
	field->set_max_length(2);
	EXPECT_EQ(field->text(), "12");
}

TEST_F(TextFieldTest, ASecretShowsOnlyDotsAndThePlaceholderWhenEmpty) {
	EXPECT_EQ(field->shown_text(), "Name");
	field->set_secret(true);
	focus();
	type("pa55");
	EXPECT_EQ(field->text(), "pa55");
	EXPECT_EQ(field->shown_text(), QString(4, QChar(TextField::SECRET_DOT)));
	// Nor does the input method get to see it or learn it.
	EXPECT_TRUE(field->inputMethodQuery(Qt::ImSurroundingText).toString().isEmpty());
	EXPECT_TRUE(field->inputMethodHints() & Qt::ImhSensitiveData);
	EXPECT_TRUE(field->inputMethodHints() & Qt::ImhNoPredictiveText);
}

TEST_F(TextFieldTest, KeysThatAreNotTextAreLeftToTheScreen) {
	focus();
	EXPECT_FALSE(key(Qt::Key_Escape));
	EXPECT_FALSE(key(Qt::Key_Return, "\r"));
	EXPECT_FALSE(key(Qt::Key_A, "a", Qt::ControlModifier));
	EXPECT_TRUE(key(Qt::Key_B, "b"));
	EXPECT_EQ(field->text(), "b");
}

}  // namespace
}  // namespace kadi_test

/*
 * Checks that the editor reports every kind of edit through textChanged exactly once, whether the
 * edit comes from code, from undo and redo or from typed keys, and that the modified flag and undo
 * history still work.
 */
#include "QtTestSupport.h"
#include "ui/cEditor.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using testing_support::qtApp;
using testing_support::waitFor;

TEST(Editor, TextChangedFollowsEveryKindOfChange) {
    qtApp();
    TEditor ed;
    QSignalSpy spy(&ed, &QsciScintilla::textChanged);
    ed.setText("high portb.0\r\n");
    ASSERT_TRUE(waitFor([&] { return spy.count() >= 1; }));
    struct Step {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"insert", [&] { ed.insertAt("low portb.1\r\n", 1, 0); }},
        {"delete", [&] { ed.setSelection(0, 0, 0, 4); ed.removeSelectedText(); }},
        {"undo", [&] { ed.undo(); }},
        {"redo", [&] { ed.redo(); }},
        {"typing", [&] {
             ed.setCursorPosition(0, 0);
             QTest::keyClicks(&ed, "xyz");
         }},
    };
    for (auto& s : steps) {
        spy.clear();
        s.change();
        EXPECT_TRUE(waitFor([&] { return spy.count() >= 1; }, 5000)) << s.what;
        // A burst of changes is reported once, after the text has changed.
        QTest::qWait(20);
        EXPECT_EQ(spy.count(), 1) << s.what;
    }
    EXPECT_EQ(ed.text(0), "xyz portb.0\r\n");
}

TEST(Editor, ModifiedStateAndUndoStillWork) {
    qtApp();
    TEditor ed;
    ed.setText("a\r\n");
    ed.setModified(false);
    ed.insertAt("b", 0, 1);
    EXPECT_TRUE(ed.isModified());
    EXPECT_TRUE(ed.isUndoAvailable());
    ed.undo();
    EXPECT_FALSE(ed.isModified());
    EXPECT_EQ(ed.text(), "a\r\n");
}

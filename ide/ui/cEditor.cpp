#include "cEditor.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMetaObject>

namespace {

QAccessibleInterface* editorAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("TEditor") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
    return nullptr;
}

} // namespace

TEditor::TEditor(QWidget* parent) : QsciScintilla(parent) {
    // Installed after the library's own factory (made by the base class constructor), so it
    // is asked first.
    static const bool installed = [] {
        QAccessible::installFactory(editorAccessible);
        return true;
    }();
    (void)installed;

    SendScintilla(SCI_SETMODEVENTMASK,
                  static_cast<unsigned long>(SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE |
                                             SC_MOD_CHANGEMARKER));
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int, int, int, int, int, int, int) {
                onModified(position, type);
            });
}

void TEditor::onModified(int /*position*/, int modificationType) {
    if (!(modificationType & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE)) || m_changePending)
        return;
    // The text changes right after this notification; listeners hear of it from the event
    // loop, once for a burst of changes (a paste, a replace-all, an undo of many steps).
    m_changePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_changePending = false;
            emit textChanged();
        },
        Qt::QueuedConnection);
}

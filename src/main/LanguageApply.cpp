#include "LanguageApply.h"

#include "LanguageFile.h"
#include "MessageList.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMetaProperty>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Qt keeps its top-level widgets in a hash, so their order changes from run to run. This
// filter sees every widget as it is made and keeps the windows in creation order.
class WindowOrder : public QObject
{
public:
    using QObject::QObject;

    QList<QPointer<QWidget>> windows;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Create && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow())
                windows.append(widget);
        }
        return false;
    }
};

QPointer<WindowOrder> windowOrder;

void installWindowOrder()
{
    if (windowOrder || !QCoreApplication::instance())
        return;
    windowOrder = new WindowOrder(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(windowOrder);
}

} // namespace

// Installed as the application object is made, before the first window exists.
Q_COREAPP_STARTUP_FUNCTION(installWindowOrder)

namespace LanguageApply {

namespace {

bool isQtPart(const QObject *object)
{
    return object->objectName().startsWith("qt_"_L1);
}

// Qt names some of its own dialogs after their class ("QFileDialog"); ours are named after
// the window, not the class (TOptionsFrm is "OptionsFrm").
bool isProgramWindow(const QWidget *widget)
{
    const Qt::WindowType type = widget->windowType();
    const QString name = widget->objectName();
    return widget->isWindow() && (type == Qt::Window || type == Qt::Dialog) && !name.isEmpty() &&
           !isQtPart(widget) && name != QLatin1StringView(widget->metaObject()->className());
}

QTabWidget *tabWidgetOf(QObject *page)
{
    if (!page->isWidgetType())
        return nullptr;
    QWidget *stack = static_cast<QWidget *>(page)->parentWidget();
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(static_cast<QWidget *>(page)) >= 0 ? tabs : nullptr;
}

QMetaProperty captionProperty(const QObject *object)
{
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty("caption");
    return index < 0 ? QMetaProperty() : meta->property(index);
}

bool hasCaptionProperty(QObject *object)
{
    const QMetaProperty p = captionProperty(object);
    return p.isValid() && p.isWritable() && p.metaType() == QMetaType::fromType<QString>();
}

template <typename T> T *as(QObject *object)
{
    return static_cast<T *>(object);
}

// The kinds, each with its test; the first that matches holds the caption.
struct CaptionKindEntry
{
    bool (*matches)(QObject *);
    CaptionKind kind;
};

const CaptionKindEntry CaptionKinds[] = {
    {[](QObject *o) { return tabWidgetOf(o) != nullptr; },
     {[](QObject *o) {
          QTabWidget *tabs = tabWidgetOf(o);
          return tabs->tabText(tabs->indexOf(as<QWidget>(o)));
      },
      [](QObject *o, const QString &s) {
          QTabWidget *tabs = tabWidgetOf(o);
          tabs->setTabText(tabs->indexOf(as<QWidget>(o)), s);
      }}},
    {[](QObject *o) { return qobject_cast<QAbstractButton *>(o) != nullptr; },
     {[](QObject *o) { return as<QAbstractButton>(o)->text(); },
      [](QObject *o, const QString &s) { as<QAbstractButton>(o)->setText(s); }}},
    // A label that shows a picture (the logo) has no caption: a text would replace it.
    {[](QObject *o) {
         auto *label = qobject_cast<QLabel *>(o);
         return label && label->pixmap().isNull() && !label->movie() && label->picture().isNull();
     },
     {[](QObject *o) { return as<QLabel>(o)->text(); },
      [](QObject *o, const QString &s) {
          // A caption from a file is never markup, whatever label it reaches.
          as<QLabel>(o)->setTextFormat(Qt::PlainText);
          as<QLabel>(o)->setText(s);
      }}},
    {[](QObject *o) { return qobject_cast<QGroupBox *>(o) != nullptr; },
     {[](QObject *o) { return as<QGroupBox>(o)->title(); },
      [](QObject *o, const QString &s) { as<QGroupBox>(o)->setTitle(s); }}},
    {[](QObject *o) { return qobject_cast<QMenu *>(o) != nullptr; },
     {[](QObject *o) { return as<QMenu>(o)->title(); },
      [](QObject *o, const QString &s) { as<QMenu>(o)->setTitle(s); }}},
    {[](QObject *o) { return qobject_cast<QAction *>(o) != nullptr; },
     {[](QObject *o) { return as<QAction>(o)->text(); },
      [](QObject *o, const QString &s) { as<QAction>(o)->setText(s); }}},
    // Last: finding a property by name is the slowest test.
    {hasCaptionProperty,
     {[](QObject *o) { return captionProperty(o).read(o).toString(); },
      [](QObject *o, const QString &s) { captionProperty(o).write(o, s); }}},
};

void walk(QObject *parent, const std::function<void(QObject *, const CaptionKind &)> &visit)
{
    for (QObject *child : parent->children()) {
        if (child->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(child);
            // A window owned by this one is walked as a window of its own; a tab bar's
            // scroll buttons are Qt's, not ours.
            if ((widget->isWindow() && widget->windowType() != Qt::Popup) ||
                qobject_cast<QTabBar *>(widget))
                continue;
        }
        if (!child->objectName().isEmpty() && !isQtPart(child)) {
            if (const CaptionKind *kind = captionKind(child))
                visit(child, *kind);
        }
        walk(child, visit);
    }
}

} // namespace

QList<QWidget *> programWindows()
{
    installWindowOrder();
    QList<QWidget *> result;
    if (windowOrder) {
        windowOrder->windows.removeAll(nullptr);
        for (QWidget *w : std::as_const(windowOrder->windows)) {
            if (isProgramWindow(w) && !result.contains(w))
                result.append(w);
        }
    }
    // Windows the filter did not see made (made before it was installed, or made windows
    // later) follow, by name, so the order is at least the same on every run.
    QList<QWidget *> rest;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (isProgramWindow(w) && !result.contains(w))
            rest.append(w);
    }
    std::sort(rest.begin(), rest.end(),
              [](QWidget *a, QWidget *b) { return a->objectName() < b->objectName(); });
    return result + rest;
}

const CaptionKind *captionKind(QObject *component)
{
    for (const CaptionKindEntry &entry : CaptionKinds) {
        if (entry.matches(component))
            return &entry.kind;
    }
    return nullptr;
}

void forEachCaption(QWidget *window,
                    const std::function<void(QObject *, const CaptionKind &)> &visit)
{
    walk(window, visit);
}

void applyLanguageFile(const QString &path, MessageList &messages)
{
    const LanguageFile language(path);
    // A file that is there but cannot be read (a FIFO, a huge file) changes nothing.
    if (!language.readError().isEmpty())
        throw LanguageFileError(language.readError());
    for (QWidget *window : programWindows()) {
        const QString name = window->objectName();
        const LanguageFile::Section *section = language.section(name);
        if (name != mainWindowName()) {
            const auto title = section ? section->value(name) : std::nullopt;
            window->setWindowTitle(title.value_or(LanguageFile::defaultTitle()));
        }
        if (!section)
            continue; // every caption stays
        forEachCaption(window, [&](QObject *component, const CaptionKind &kind) {
            // Most activations apply the language that is shown already.
            const auto caption = section->view(component->objectName());
            if (caption && kind.get(component) != *caption)
                kind.set(component, caption->toString());
        });
    }
    messages.replace(language.messages());
}

void applyBuiltInLanguage(const QString &appDir, MessageList &messages)
{
    LanguageFile::applyBuiltInText(appDir,
                                   [&](const QString &path) { applyLanguageFile(path, messages); });
}

void exportCaptions(const QString &path)
{
    QList<LanguageFile::WindowCaptions> windows;
    for (QWidget *window : programWindows()) {
        LanguageFile::WindowCaptions shown{window->objectName(), window->windowTitle(), {}};
        forEachCaption(window, [&](QObject *component, const CaptionKind &kind) {
            shown.captions.append({component->objectName(), kind.get(component)});
        });
        windows.append(shown);
    }
    LanguageFile::exportCaptions(path, windows);
}

} // namespace LanguageApply

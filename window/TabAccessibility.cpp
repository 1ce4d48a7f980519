/*
 * Gives assistive technology its own view of a QTabBar: a factory registered with QAccessible
 * wraps the bar, and the bar's interface creates one interface per tab when a client first asks
 * for it. The bar keeps the tabs' registration ids by position, so repeated queries return the
 * same object. Each tab stores no caption or state of its own; it reads them from the live widget
 * at every call.
 */
#include "window/TabAccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QTabBar>

namespace {

// A tab's caption as read aloud: its mnemonic marks left out, "&&" read as "&".
QString SpokenCaption(const QString &caption)
{
    QString spoken;
    spoken.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // The mark is skipped and the character after it kept: "&File" gives "File", and "A && B"
        // gives "A & B" because the second ampersand is appended unexamined. A lone ampersand at
        // the very end has nothing to mark and stays.
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        spoken.append(caption[i]);
    }
    return spoken;
}

// Stands for a position in the bar, not for a particular tab: after tabs are moved or removed it
// describes whichever tab now has that index.
class TabAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TabAccessible(QTabBar *bar, int index) : bar_(bar), index_(index) { }

    // A client may hold this object after the bar is destroyed, when the QPointer reads null, or
    // after tabs were removed and the index is past the end. Methods that read the bar check this
    // first.
    bool isValid() const override { return bar_ && index_ < bar_->count(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return parent() ? parent()->window() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(bar_.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name: return SpokenCaption(bar_->tabText(index_));
        case QAccessible::Description: return bar_->tabToolTip(index_);
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override { }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const bool current = index_ == bar_->currentIndex();
        s.focusable = bar_->focusPolicy() != Qt::NoFocus;
        s.selectable = true;
        s.selected = current;
        s.focused = current && bar_->hasFocus();
        s.disabled = !bar_->isEnabled() || !bar_->isTabEnabled(index_);
        s.invisible = !bar_->isVisible() || !bar_->isTabVisible(index_);
        return s;
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect tab = bar_->tabRect(index_);
        // tabRect() is relative to the bar, while accessibility clients expect screen coordinates.
        return QRect(bar_->mapToGlobal(tab.topLeft()), tab.size());
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the action interface is the second base, so its address differs from
        // that of this object, and a void pointer cannot be adjusted later.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (isValid() && name == pressAction())
            bar_->setCurrentIndex(index_);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QTabBar> bar_;
    int index_;
};

class TabBarAccessible final : public QAccessibleWidget {
public:
    explicit TabBarAccessible(QTabBar *bar) : QAccessibleWidget(bar, QAccessible::PageTabList) { }

    ~TabBarAccessible() override
    {
        // Registered interfaces belong to Qt's cache, so they are deleted through their ids, which
        // also unregisters them.
        for (QAccessible::Id id : std::as_const(tabs_))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return Bar()->count(); }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= Bar()->count())
            return nullptr;
        // One interface per tab for the bar's lifetime: a reader holds on to
        // the tab it was told about.
        if (const auto found = tabs_.constFind(index); found != tabs_.constEnd())
            return QAccessible::accessibleInterface(*found);
        auto *tab = new TabAccessible(Bar(), index);
        // Registering passes ownership to Qt and yields the id kept here.
        tabs_.insert(index, QAccessible::registerAccessibleInterface(tab));
        return tab;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (auto it = tabs_.constBegin(); it != tabs_.constEnd(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const int index = Bar()->tabAt(Bar()->mapFromGlobal(QPoint(x, y)));
        return index >= 0 ? child(index) : nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        // With no current tab the index is -1, which child() answers with null.
        return Bar()->hasFocus() ? child(Bar()->currentIndex()) : nullptr;
    }

private:
    QTabBar *Bar() const { return static_cast<QTabBar *>(widget()); }

    // Mutable because child(), a const query, fills it on demand.
    mutable QHash<int, QAccessible::Id> tabs_;
};

QAccessibleInterface *TabBarFactory(const QString &className, QObject *object)
{
    // Qt offers the class names up the inheritance chain, so a subclass of QTabBar also arrives
    // here under this name. Null leaves the object to other factories.
    if (className == QLatin1String("QTabBar") && object && object->isWidgetType())
        if (auto *bar = qobject_cast<QTabBar *>(object))
            return new TabBarAccessible(bar);
    return nullptr;
}

} // namespace

void InstallTabAccessibility()
{
    // A static local is initialised once, so repeated calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(TabBarFactory);
        return true;
    }();
    (void)installed;
}

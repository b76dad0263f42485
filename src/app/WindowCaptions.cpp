/*
 * Reads the compiled-in window definition once into a flat list of widgets (class, text, buddy,
 * parent index) in definition order, with a name-to-index table. textOf lets the language block's
 * pieces replace a widget's definition text. caption() tries a button's own text, then a buddy
 * label, then the titles of enclosing group boxes, and falls back to the field name. If the
 * resource cannot be opened or parsed, the list stays empty and every field is named by itself.
 */
#include "app/WindowCaptions.h"

#include <QFile>

#include <pugixml.hpp>

namespace {

// Only these classes take their caption from their own text; labels and group boxes are handled by
// the later steps of caption().
bool isButton(const QString& kind) {
    return kind == QLatin1String("QCheckBox") || kind == QLatin1String("QRadioButton") ||
           kind == QLatin1String("QPushButton") || kind == QLatin1String("QToolButton");
}

// The first property of that name holding a string or cstring wins; a match with neither is passed
// over; empty when nothing matches.
QString propertyText(const pugi::xml_node& widget, const char* name) {
    for (const pugi::xml_node& p : widget.children("property")) {
        if (std::string_view(p.attribute("name").value()) != name)
            continue;
        if (const pugi::xml_node s = p.child("string"))
            return QString::fromUtf8(s.text().get());
        if (const pugi::xml_node c = p.child("cstring"))
            return QString::fromUtf8(c.text().get());
    }
    return QString();
}

} // namespace

CWindowCaptions::CWindowCaptions() {
    Q_INIT_RESOURCE(window_definition);
    QFile file(QStringLiteral(":/tarvo/UnitMain.ui"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.constData(), static_cast<std::size_t>(bytes.size())))
        return;
    // Depth first, each widget's children in order: the window's creation order.
    struct Walker {
        CWindowCaptions& self;
        void walk(const pugi::xml_node& node, int parent) {
            for (const pugi::xml_node& child : node.children()) {
                if (std::string_view(child.name()) == "widget") {
                    Component c;
                    c.kind = QString::fromUtf8(child.attribute("class").value());
                    // A group box keeps its caption in "title", every other widget in "text".
                    c.text = propertyText(child, c.kind == QLatin1String("QGroupBox") ? "title" : "text");
                    c.buddy = propertyText(child, "buddy");
                    c.parent = parent;
                    const QString name = QString::fromUtf8(child.attribute("name").value());
                    self.components_.push_back(c);
                    self.names_ << name;
                    const int index = static_cast<int>(self.components_.size()) - 1;
                    // With duplicate names the first widget wins the lookup; names_ still gets
                    // every name, so it stays aligned with components_.
                    if (!self.byName_.contains(name))
                        self.byName_.insert(name, index);
                    walk(child, index);
                } else {
                    // Non-widget nodes pass the current parent through, so a widget inside a
                    // layout still counts as the enclosing widget's child.
                    walk(child, parent); // layouts and their items
                }
            }
        }
    };
    Walker{*this}.walk(doc.child("ui"), -1);
}

CWindowCaptions::~CWindowCaptions() = default;

QString CWindowCaptions::textOf(int index) const {
    const Component& c = components_[static_cast<std::size_t>(index)];
    const LanguageEntry* entry = block_.find(names_[index]);
    if (entry == nullptr || entry->pieces.isEmpty())
        return c.text;
    // A label joins all pieces, e.g. "Baud" and "rate" give "Baud\nrate"; other kinds take only
    // the first piece.
    return c.kind == QLatin1String("QLabel") ? entry->pieces.join(QLatin1Char('\n')) : entry->pieces.first();
}

QString CWindowCaptions::caption(const QString& field) const {
    const auto it = byName_.constFind(field);
    if (it == byName_.constEnd())
        return field;
    const int index = it.value();
    if (isButton(components_[static_cast<std::size_t>(index)].kind)) {
        // E.g. "&Verify " becomes "Verify"; an empty result falls through to the label search.
        const QString text = textOf(index).remove(QLatin1Char('&')).trimmed();
        if (!text.isEmpty())
            return text;
    }
    for (std::size_t i = 0; i < components_.size(); ++i) {
        if (components_[i].kind != QLatin1String("QLabel") || components_[i].buddy != field)
            continue;
        QString caption = textOf(static_cast<int>(i)).remove(QLatin1Char('&')).trimmed();
        // Every trailing colon goes: "Port::" gives "Port".
        while (caption.endsWith(QLatin1Char(':')))
            caption.chop(1);
        if (!caption.isEmpty())
            return caption;
    }
    // A parent is pushed before its children, so each step moves to a smaller index and the walk
    // ends at -1.
    for (int p = components_[static_cast<std::size_t>(index)].parent; p >= 0;
         p = components_[static_cast<std::size_t>(p)].parent) {
        if (components_[static_cast<std::size_t>(p)].kind != QLatin1String("QGroupBox"))
            continue;
        const QString title = textOf(p);
        if (!title.isEmpty())
            return title;
    }
    return field;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/OutputStatusLine.h"

#include <algorithm>

namespace {

// The first sentence of a message: what is wrong, without what to do about it.
QString FirstSentence(const QString& text) {
    const qsizetype end = text.indexOf(QLatin1String(". "));
    return end < 0 ? text : text.left(end + 1);
}

// A part's state up to its first detail: "not set up: station id" -> "not set up",
// "too soon, retry 14:05" -> "too soon".
QString ShortState(const QString& state) {
    qsizetype end = state.size();
    for (const QChar stop : {QLatin1Char(':'), QLatin1Char(',')}) {
        const qsizetype at = state.indexOf(stop);
        if (at > 0 && at < end)
            end = at;
    }
    return state.left(end).trimmed();
}

} // namespace

void OutputStatusLine::Take(const StationMessage& message) {
    // Outputs told by their parts' health: their sentences say the same.
    if (pWithParts.contains(message.source))
        return;
    switch (message.kind) {
    case StationMessage::Kind::Error:
    case StationMessage::Kind::Warning:
        pSaid.insert(message.source, message.text);
        break;
    case StationMessage::Kind::Recovery:
    case StationMessage::Kind::Information:
        // News from the same output ("The web page is served at ...") means it works again.
        pSaid.remove(message.source);
        break;
    }
}

void OutputStatusLine::Refresh(const QList<OutputHealth>& outputs) {
    for (const OutputHealth& output : outputs) {
        if (!output.parts.isEmpty()) {
            if (!pWithParts.contains(output.name))
                pWithParts << output.name;
            pSaid.remove(output.name);
            continue;
        }
        // Trouble said earlier is over once the output reports itself well again.
        const auto before =
            std::find_if(pOutputs.cbegin(), pOutputs.cend(),
                         [&](const OutputHealth& h) { return h.name == output.name; });
        const bool wasFailing = before != pOutputs.cend() && before->enabled && !before->ok;
        if (wasFailing && (output.ok || !output.enabled))
            pSaid.remove(output.name);
    }
    pOutputs = outputs;
}

QList<OutputStatusLine::Trouble> OutputStatusLine::Troubles() const {
    QList<Trouble> troubles;
    QStringList told;
    for (const OutputHealth& output : pOutputs) {
        told << output.name;
        if (!output.parts.isEmpty()) {
            for (const OutputPart& part : output.parts) {
                if (!part.enabled || part.ok)
                    continue;
                const QString name = part.name.isEmpty() ? part.key : part.name;
                troubles.append({name + QStringLiteral(": ") + ShortState(part.state),
                                 name + QStringLiteral(": ") + part.state});
            }
            continue;
        }
        const auto said = pSaid.constFind(output.name);
        if (said != pSaid.cend())
            troubles.append({FirstSentence(*said), *said});
    }
    // Sentences from sources that are not (yet) in the health list, in the order of their names.
    for (auto said = pSaid.cbegin(); said != pSaid.cend(); ++said)
        if (!told.contains(said.key()))
            troubles.append({FirstSentence(said.value()), said.value()});
    return troubles;
}

QString OutputStatusLine::Text() const {
    QStringList shown;
    for (const Trouble& trouble : Troubles())
        shown << trouble.shortText;
    return shown.join(QStringLiteral("; "));
}

QString OutputStatusLine::Details() const {
    QStringList shown;
    for (const Trouble& trouble : Troubles())
        shown << trouble.fullText;
    return shown.join(QLatin1Char('\n'));
}

// What a window's layout declares for all its controls: the font table and the named styles
// (attribute sets that a control takes with style='name'). Included parts and row templates
// share the resources of the window that holds them.
#pragma once

#include "toolkit/FontTable.h"

#include <QHash>
#include <QString>

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lumidex::toolkit {

using AttributeList = std::vector<std::pair<QString, QString>>;

struct LayoutResources
{
    FontTable fonts;
    std::unordered_map<QString, AttributeList> styles; // by style name

    // Resources with a single default font, for controls made without a layout.
    static std::shared_ptr<const LayoutResources> fallback();
};

// Reads the attribute list of a style's value: name='value' pairs (or name="value").
// Contract: a piece that is no such pair ends the list; what came before is kept.
AttributeList parseStyleValue(const QString& text);

} // namespace lumidex::toolkit

/*
 * Gives every name list one shared collator, built once on first use.
 */
#include "main/name_order.h"

#include <QCollator>

const QCollator& NameCollator() {
    static const QCollator collator;
    return collator;
}

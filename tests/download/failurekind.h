/*
 * Lets Qt Test carry a dl::Failure through data tables and print it when a comparison fails. The
 * metatype declaration serves addColumn and QFETCH, while toString() returns a copy of the text
 * that failureName() picks.
 */
#pragma once

// dl::Failure in test tables and in QCOMPARE's messages, by name.

#include "download/download.h"

#include <QMetaType>
#include <QtGlobal>

// Has to stay at global scope, outside namespace dl, because the macro specialises a Qt template.
Q_DECLARE_METATYPE(dl::Failure)

namespace dl {

inline constexpr char NotAKind[] = "(not a kind)";

// The kind's name in the enumeration; NotAKind for a number that is none.
inline const char *failureName(Failure kind)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a kind missing here.
    switch (kind) {
    case Failure::None:
        return "None";
    case Failure::Other:
        return "Other";
    case Failure::UnsupportedAddress:
        return "UnsupportedAddress";
    case Failure::CannotResolve:
        return "CannotResolve";
    case Failure::CannotConnect:
        return "CannotConnect";
    case Failure::TimedOut:
        return "TimedOut";
    case Failure::Tls:
        return "Tls";
    case Failure::InsecureRedirect:
        return "InsecureRedirect";
    case Failure::HttpStatus:
        return "HttpStatus";
    case Failure::TooSlow:
        return "TooSlow";
    case Failure::NoProgress:
        return "NoProgress";
    case Failure::RetriesSpent:
        return "RetriesSpent";
    case Failure::CannotResume:
        return "CannotResume";
    case Failure::InconsistentAnswer:
        return "InconsistentAnswer";
    case Failure::TooMuchData:
        return "TooMuchData";
    case Failure::EndedEarly:
        return "EndedEarly";
    case Failure::NothingReceived:
        return "NothingReceived";
    case Failure::EmptyAnswer:
        return "EmptyAnswer";
    case Failure::ImpossibleSize:
        return "ImpossibleSize";
    case Failure::FileChanged:
        return "FileChanged";
    case Failure::KeepsChanging:
        return "KeepsChanging";
    case Failure::TooLarge:
        return "TooLarge";
    case Failure::DiskFull:
        return "DiskFull";
    case Failure::LocalFile:
        return "LocalFile";
    case Failure::OutOfMemory:
        return "OutOfMemory";
    }
    // Reached when the value matches no case, such as an out-of-range integer cast to Failure.
    return NotAKind;
}

// Found by QCOMPARE through argument-dependent lookup.
inline char *toString(Failure kind)
{
    // Qt Test releases the returned text with delete[], so the literal is copied into memory from
    // new[].
    return qstrdup(failureName(kind));
}

} // namespace dl

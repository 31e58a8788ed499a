#pragma once

#include "core/outcome.h"

#include <QString>

class TranslationManager;

// The window's words for an engine outcome, in the catalogue's current language.

// One plain sentence for the cause of a failure, with what to do about it.
QString cause_sentence(const TranslationManager& tr, const Outcome& outcome);

// The program's last lines, for a box's details; empty when it printed nothing.
QString outcome_details(const Outcome& outcome);

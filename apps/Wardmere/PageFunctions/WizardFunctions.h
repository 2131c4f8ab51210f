#pragma once
// Audio/video wizard and pre-call-test page functions: every one keeps the table's renderer
// body (no class of its own); their browser bodies are added in WizardFunctions.cpp.

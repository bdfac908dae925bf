#pragma once
// Registers the alert list's pictures (kind icons, buttons of the list and its filter) once.
void InitAlertMsgListResources();

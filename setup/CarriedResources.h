#pragma once

// Makes the carried files reachable as the resources ":/RCDATA/QUORVELIX", ":/RCDATA/QTINTF" and
// ":/RCDATA/ICON".
void RegisterCarriedResources();

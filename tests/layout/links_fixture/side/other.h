// A folder that the upper one links but never includes.
#pragma once

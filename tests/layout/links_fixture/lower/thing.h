// A lower folder that the upper one includes.
#pragma once

#pragma once
// The table's pictures for review: a staged situation saved as one screenshot ("--shot"), or a strip
// of frames laid out on one contact sheet ("--film"); both end the program, non-zero when nothing
// could be saved. The staging switches open their layers in a fixed order whatever their order on
// the command line, each given a few frames to settle.
#include <string>
#include <vector>

#include <QImage>
#include <QObject>
#include <qcoro/qcorotask.h>

#include "game/table/table_options.h"

namespace kadi {

class TableScreen;

class TableOutputs : public QObject {
	Q_OBJECT

public:
	static constexpr int FILM_COLUMNS = 6;
	static constexpr int FILM_CELL_WIDTH = 240;
	// A film's time marker: one tick per ten frames, at most this many.
	static constexpr int FILM_MAX_TICKS = 60;
	static constexpr int FILM_FRAMES_PER_TICK = 10;
	// Frames each staged layer is given to settle.
	static constexpr int DROPPED_FRAMES = 10;
	static constexpr int LEFT_FRAMES = 10;
	static constexpr int ENDED_FRAMES = 20;
	static constexpr int CHAIN_FRAMES = 20;
	static constexpr int KADI_FRAMES = 45;
	static constexpr int KNOCKOUT_FRAMES = 120;
	static constexpr int HISTORY_FRAMES = 20;
	// The rejoin attempt the staged reconnecting note shows.
	static constexpr int DROPPED_ATTEMPT = 2;
	// A run that asked for a picture and got none ends with this.
	static constexpr int SAVE_FAILED_EXIT = 1;

	// Which layers a screenshot stages.
	struct Staging {
		bool dropped = false;
		bool left = false;
		bool ended = false;
		bool chain = false;
		bool kadi = false;
		bool knockout = false;
		bool history = false;
	};

	explicit TableOutputs(TableScreen& table);
	~TableOutputs() override;
	TableOutputs(const TableOutputs&) = delete;
	TableOutputs& operator=(const TableOutputs&) = delete;

	// Set-up: the film when "--film" is given, else the screenshot when "--shot" is; else nothing.
	void start(const TableOptions& options);
	// A screenshot or film run was started: it, not the round, ends the program.
	bool runs() const { return _runs; }

	QCoro::Task<> _screenshot_after(std::string path, int frames, Staging staging);
	QCoro::Task<> _film(std::string path, int after, int frames, int every);
	// Selects the opener with the most chain routes when the own seat is to act (opens the chain
	// chooser when that card starts more than one play).
	void _open_widest_chain();
	// A results sheet of a knockout round that is never booked.
	void _stage_knockout();

	// One film cell: frame scaled to FILM_CELL_WIDTH (bilinear, aspect kept, 8-bit RGBA) with
	// ticks red ticks in its top-left corner.
	static QImage film_cell(const QImage& frame, int ticks);
	// The cells on a black sheet of FILM_COLUMNS columns, one black pixel between cells; every
	// cell takes the first one's size. A null image when there are no cells.
	static QImage contact_sheet(const std::vector<QImage>& cells);
	// The same sheet in any number of columns (the preview tools' sheets).
	static QImage contact_sheet(const std::vector<QImage>& cells, int columns);
	// A frame scaled to cell_width (bilinear, aspect kept, 8-bit RGBA); a null image for none.
	static QImage fit_cell(const QImage& frame, int cell_width);
	// Ticks for a film frame: min((after + frame) / 10, 60).
	static int ticks_for(int after, int frame);

private:
	QImage _grab() const;
	TableScreen& _table;
	bool _runs = false;
};

}  // namespace kadi

#pragma once
// Animation time that moves only when stepped, for tests and benchmarks that drive tweens as
// deterministically as the manual clock drives timers.
#include <QAnimationDriver>
#include <QVariantAnimation>

namespace kadi_test {

// Animation time that moves only when stepped. A never-ending keeper animation keeps the driver
// running, so its clock never restarts and jumps.
class SteppedAnimationDriver : public QAnimationDriver {
public:
	qint64 elapsed() const override { return _ms; }
	void step(qint64 ms) {
		_ms += ms;
		advance();
	}
	static SteppedAnimationDriver& instance() {
		static SteppedAnimationDriver* driver = [] {
			auto* d = new SteppedAnimationDriver;
			d->install();
			auto* keeper = new QVariantAnimation(d);
			keeper->setStartValue(0.0);
			keeper->setEndValue(1.0);
			keeper->setDuration(1000);
			keeper->setLoopCount(-1);
			keeper->start();
			return d;
		}();
		return *driver;
	}

private:
	qint64 _ms = 0;
};

}  // namespace kadi_test

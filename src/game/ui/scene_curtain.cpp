/*
 * Lays a picture of the old screen over the window, has the router swap the screen beneath it,
 * then fades the picture out and deletes it. SceneCurtain::change picks between this fade and a
 * plain swap, and fade_change carries the fade out as a coroutine. The router, the busy flag and
 * the layer pointer are shared state, and no change succeeds until a router is set.
 */
#include "game/ui/scene_curtain.h"

#include <utility>

#include <QGraphicsScene>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "game/ui/motion.h"
#include "game/ui/overlay_layers.h"
#include "game/ui/ui_keys.h"
#include "platform/log.h"

namespace kadi {

namespace {

ScreenRouter* g_router = nullptr;
bool g_busy = false;
QPointer<KitItem> g_layer;

// The snapshot: stretched over the window, taking every press.
class CurtainLayer : public ImageItem {
public:
	explicit CurtainLayer(const QImage& image) : ImageItem(image) {
		set_pointer_mode(PointerMode::STOP);
		set_keep_aspect(false);
	}
	int type() const override { return item_types::CURTAIN; }
};

bool on_screen(const QGraphicsItem* item) { return item != nullptr && item->scene() != nullptr && item->isVisible(); }

QImage snapshot(QGraphicsScene* scene) {
	const QRectF area = scene->sceneRect();
	// Whole pixels, at least 1 by 1: an empty scene rect would otherwise give a null image, which
	// QPainter cannot paint on.
	QImage image(area.size().toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
	image.fill(Qt::black);
	QPainter painter(&image);
	painter.setRenderHint(QPainter::Antialiasing, true);
	scene->render(&painter, QRectF(QPointF(0, 0), image.size()), area);
	return image;
}

// Whether the router took the last change fade_change asked of it (known before its first wait).
bool g_taken = false;

QCoro::Task<> fade_change(QGraphicsScene* scene_ptr, std::string path) {
	QPointer<QGraphicsScene> scene(scene_ptr);
	g_taken = false;
	g_busy = true;
	// Taken before the layer joins the scene and before the router acts, so it shows the old
	// screen and not the curtain.
	auto* layer = new CurtainLayer(snapshot(scene.data()));
	layer->set_size(scene->sceneRect().size());
	layer->setPos(scene->sceneRect().topLeft());
	layer->setZValue(layers::SCENE_CURTAIN);
	// A top-level item of the scene, so it outlives the old screen.
	scene->addItem(layer);
	g_layer = layer;
	QPointer<KitItem> guard(layer);

	std::string error;
	if (g_router == nullptr || !g_router->change_screen(path, error)) {
		delete guard.data();
		g_busy = false;
		log_line(ui_keys::LOG_TAG, "Scene transition failed: " + path + " (" + (error.empty() ? "no router" : error) + ")");
		co_return;
	}
	g_taken = true;
	// The new screen settles in one frame; one more and it has drawn.
	co_await motion::next_frame();
	co_await motion::next_frame();
	if (!guard.isNull()) {
		// The duration follows the speed setting: 0.28 s lasts 280 ms at speed 1 and 560 ms at
		// speed 2.
		auto* fade = motion::tween(guard.data(), "opacity", 0.0, SceneCurtain::FADE_SECONDS, QEasingCurve::InOutCubic, 1.0);
		fade->start(QAbstractAnimation::DeleteWhenStopped);
		co_await motion::ended(fade);
	}
	if (!guard.isNull()) {
		delete guard.data();
	}
	g_busy = false;
}

}  // namespace

bool ScreenRouter::has_display() const {
	const QString platform = QGuiApplication::platformName();
	return !platform.isEmpty() && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void SceneCurtain::set_router(ScreenRouter* router) { g_router = router; }

ScreenRouter* SceneCurtain::router() { return g_router; }

bool SceneCurtain::is_busy() { return g_busy; }

KitItem* SceneCurtain::layer() { return g_layer.data(); }

bool SceneCurtain::change(QGraphicsItem* from, std::string path) {
	if (g_busy || !on_screen(from)) {
		return false;
	}
	if (!motion::is_on() || g_router == nullptr || !g_router->has_display() || g_router->scene() == nullptr) {
		if (g_router == nullptr) {
			return false;
		}
		std::string error;
		return g_router->change_screen(path, error);
	}
	// The task runs at once up to its first wait, which lies after the router's answer, so g_taken
	// is settled when this call returns; the rest goes on from the event loop.
	fade_change(g_router->scene(), std::move(path));
	return g_taken;
}

}  // namespace kadi
